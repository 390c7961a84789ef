/** One small export of each CSV kind, for tests and fuzzing. */
export const csvFixtures: Record<string, string> = {
  chrome: 'name,url,username,password,note\r\nMail,https://mail.example.com/,ann,pw,"a\nb"\r\n',
  firefox: 'url,username,password,httpRealm,formActionOrigin\nhttps://a.example,u,p,Staff,\n',
  bitwarden:
    'folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp\n' +
    'Work/Mail,1,login,Mail,hi,"PIN: 1234\nurl:https://x",0,"https://a.example, https://b.example",ann,pw,otpauth://totp/a\n' +
    ',,note,Memo,text,,,,,,\n',
  lastpass:
    'url,username,password,totp,extra,name,grouping,fav\r\n' +
    'http://sn,,,,Wifi code,Home wifi,Shared-Home\\Net,1\r\n' +
    'https://bank.example,ann,pw,JBSWY3DP,,,Money,0\r\n',
  '1password':
    'Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes\nGit,https://git.example,ann,pw,otpauth://totp/g,true,false,,n\n',
  keepassxc:
    '"Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created"\r' +
    '"Root/Work","Mail","ann","pw","https://mail.example","","otpauth://totp/m","0","",""\r' +
    '"Root/Recycle Bin","Old","","","","","","0","",""\r',
  generic:
    'Web Site,Email,Pass,Comments,Group,OTP\nhttps://x.example/a,ann@x,pw,c,A\\B,123\n,,,,,\n',
};
