import { describe, expect, it } from 'vitest';
import { importCsv } from './importCsv';

const lines = (...rows: string[]) => rows.join('\r\n');

describe('importCsv', () => {
  it('reads a browser export', () => {
    const result = importCsv(
      lines(
        'name,url,username,password,note',
        'Mail,https://mail.example.com/,ann,pw,"a\nb"',
        ',https://shop.example/x,bo,pw2,',
      ),
    );
    expect(result.format).toBe('csv:chrome');
    expect(result.items).toEqual([
      expect.objectContaining({
        path: [],
        value: expect.objectContaining({
          title: 'Mail',
          fields: { username: 'ann', password: 'pw', notes: 'a\nb' },
          uris: [{ uri: 'https://mail.example.com/', match: 'domain' }],
        }),
      }),
      expect.objectContaining({ value: expect.objectContaining({ title: 'shop.example' }) }),
    ]);
  });

  it('reads a Firefox export with its realm', () => {
    const result = importCsv(
      lines('url,username,password,httpRealm,formActionOrigin', 'https://a.example,u,p,Staff,'),
    );
    expect(result.format).toBe('csv:firefox');
    expect(result.items[0]!.value).toMatchObject({
      title: 'a.example',
      custom: [{ name: 'HTTP realm', value: 'Staff', hidden: false }],
    });
  });

  it('reads a Bitwarden export', () => {
    const result = importCsv(
      lines(
        'folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp',
        'Work/Mail,1,login,Mail,hi,"PIN: 1234\nEmpty:\n: nameless\nurl:https://x",0,"https://a.example, https://b.example",ann,pw,otpauth://totp/a',
        ',,note,Memo,text,,,,,,',
      ),
    );
    expect(result.format).toBe('csv:bitwarden');
    expect(result.items[0]).toMatchObject({
      path: ['Work', 'Mail'],
      value: {
        type: 'login',
        favourite: true,
        totp: 'otpauth://totp/a',
        fields: { username: 'ann', password: 'pw', notes: 'hi' },
        uris: [{ uri: 'https://a.example' }, { uri: 'https://b.example' }],
        custom: [
          { name: 'PIN', value: '1234' },
          { name: 'url', value: 'https://x' },
        ],
      },
    });
    expect(result.items[1]!.value).toMatchObject({
      type: 'note',
      title: 'Memo',
      fields: { notes: 'text' },
    });
  });

  it('reads a LastPass export, secure notes as notes', () => {
    const result = importCsv(
      lines(
        'url,username,password,totp,extra,name,grouping,fav',
        'http://sn,,,,Wifi code,Home wifi,Shared-Home\\Net,1',
        'https://bank.example,ann,pw,JBSWY3DP,,,Money,0',
      ),
    );
    expect(result.format).toBe('csv:lastpass');
    expect(result.items[0]).toMatchObject({
      path: ['Shared-Home', 'Net'],
      value: {
        type: 'note',
        title: 'Home wifi',
        favourite: true,
        fields: { notes: 'Wifi code' },
        uris: [],
      },
    });
    expect(result.items[1]).toMatchObject({
      path: ['Money'],
      value: { type: 'login', title: 'bank.example', totp: 'JBSWY3DP', favourite: false },
    });
  });

  it('reads a 1Password export', () => {
    const result = importCsv(
      lines(
        'Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes',
        'Git,https://git.example,ann,pw,otpauth://totp/g,true,false,,n',
      ),
    );
    expect(result.format).toBe('csv:1password');
    expect(result.items[0]!.value).toMatchObject({
      title: 'Git',
      favourite: true,
      totp: 'otpauth://totp/g',
      fields: { notes: 'n' },
    });
  });

  it('reads a KeePassXC export, leaving out its bin', () => {
    const result = importCsv(
      lines(
        '"Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created"',
        '"Root/Work","Mail","ann","pw","https://mail.example","","otpauth://totp/m","0","",""',
        '"Root/Recycle Bin","Old","","","","","","0","",""',
        '"Root/Recycle Bin/Deep","Older","","","","","","0","",""',
        '"Root","Top","","x","","","","0","",""',
      ),
    );
    expect(result.format).toBe('csv:keepassxc');
    expect(result.items.map((item) => [item.path, item.value.title])).toEqual([
      [['Work'], 'Mail'],
      [[], 'Top'],
    ]);
    expect(result.skipped).toEqual([
      { title: 'Old', reason: 'deleted' },
      { title: 'Older', reason: 'deleted' },
    ]);
  });

  it('reads other exports by their likely columns', () => {
    const result = importCsv(
      lines(
        'Web Site,E-mail,Email,Pass,Comments,Group,OTP',
        'https://x.example/a,,ann@x,pw,c,A\\B,123',
        ',,,,,,',
      ),
    );
    expect(result.format).toBe('csv:generic');
    expect(result.items[0]).toMatchObject({
      path: ['A', 'B'],
      value: {
        title: 'x.example',
        totp: '123',
        fields: { username: 'ann@x', password: 'pw', notes: 'c' },
      },
    });
    expect(result.items[1]!.value).toMatchObject({ title: 'Untitled', fields: {}, uris: [] });
  });

  it('takes the later of two columns of one name', () => {
    const result = importCsv(lines('url,username,username', 'a.example,first,second'));
    expect(result.items[0]!.value.fields.username).toBe('second');
  });

  it.each([
    ['', 'bad_file'],
    ['name,notes\nx,y', 'unknown_format'],
    ['url,username\n"unclosed', 'bad_file'],
  ])('refuses %j', (text, code) =>
    expect(() => importCsv(text)).toThrow(expect.objectContaining({ code })),
  );
});
