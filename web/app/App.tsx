import { useEffect } from 'preact/hooks';
import { SignInPage } from '../account/SignInPage';
import { SignUpPage } from '../account/SignUpPage';
import { UnlockPage } from '../account/UnlockPage';
import { JoinPage } from '../account/JoinPage';
import type { CookieClient } from '../core/api';
import { ClipInbox } from '../device/ClipInbox';
import { DownloadPage } from '../download/DownloadPage';
import { EmergencyRoute } from '../emergency/EmergencyRoute';
import { RecoveryLinkPage } from '../organisations/RecoveryLinkPage';
import { DeletionPendingPage } from '../settings/DeletionPendingPage';
import { SettingsScreen } from '../settings/SettingsScreen';
import { SuspendedPage } from '../settings/SuspendedPage';
import { VaultPage } from '../vault/VaultPage';
import { AppContext } from '../pageKit/AppContext';
import { Banners } from './Banners';
import { http as appHttp } from '../pageKit/http';
import { LazyScreen } from './LazyScreen';
import { choosePage, signedInRedirects, type PageChoice } from './pageChoice';
import { navigate, usePath } from '../pageKit/router';
import { registerShellWorker } from './serviceWorker';
import { Loading, StartProblem } from './StartPage';
import { useRoot } from './useRoot';
import { vaultSeams } from './vaultSeams';
import './app.css';

/** The web application: who is in, the shared context, the banners and the page for the path. */
export function App({ http = appHttp }: { http?: CookieClient }) {
  const path = usePath();
  const { state, context, retry, setAccountInfo } = useRoot(http);
  const { session, accountInfo, notice, loadError } = state;

  useEffect(() => registerShellWorker(), []);

  useEffect(() => {
    if (session && signedInRedirects.includes(path)) navigate('/vault', { replace: true });
  }, [session, path]);

  const choice = choosePage(path, { session, accountInfo, loadError });
  const page = (choice: PageChoice) => {
    switch (choice.page) {
      case 'download':
        return <DownloadPage />;
      case 'emergency':
        return <EmergencyRoute path={path} session={session} onSignedIn={context.setSession} />;
      case 'recovery':
        return <RecoveryLinkPage token={choice.token} />;
      case 'loadError':
        return <StartProblem sentence={loadError ?? ''} onRetry={() => void retry()} />;
      case 'loading':
        return <Loading />;
      case 'deletionPending':
        return (
          <DeletionPendingPage
            me={choice.me}
            onKept={setAccountInfo}
            onSignOut={() => void context.signOut()}
          />
        );
      case 'suspended':
        return <SuspendedPage me={choice.me} onSignOut={() => void context.signOut()} />;
      case 'join':
        return (
          <JoinPage
            me={accountInfo ?? null}
            onSignedIn={context.setSession}
            onSignOut={() => void context.signOut()}
          />
        );
      case 'signUp':
        return <SignUpPage onSignedIn={context.setSession} />;
      case 'unlock':
        return (
          <UnlockPage
            me={choice.me}
            onUnlocked={context.setSession}
            onSignOut={() => void context.signOut()}
          />
        );
      case 'signIn':
        return <SignInPage onSignedIn={context.setSession} />;
      case 'settings':
        return <SettingsScreen emergencyTab={choice.emergencyTab} />;
      case 'screen':
        return <LazyScreen path={choice.path} />;
      case 'vault':
        return <VaultPage seams={vaultSeams} />;
    }
  };

  return (
    <AppContext.Provider value={context}>
      <Banners notice={notice} accountInfo={accountInfo} path={path}>
        <ClipInbox
          inbox={context.inbox}
          onDismiss={context.dismissClip}
          onCopied={(entry) =>
            'itemId' in entry && context.itemEvent('item.copy', entry.itemId, entry.field)
          }
        />
      </Banners>
      {page(choice)}
    </AppContext.Provider>
  );
}
