// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import { ApiError, type CookieClient } from '../../core/api';
import { errorMessage } from '../../core/errors';
import { mount, pageText, problemOf, unmountAll, until } from '../../ui/testing';
import { NomineePanel } from './NomineePanel';

afterEach(unmountAll);

describe('NomineePanel', () => {
  it('says why the nominated partner could not be read', async () => {
    const http = {
      get: async () => Promise.reject(new ApiError(0, 'offline')),
    } as unknown as CookieClient;
    const root = await mount(
      <AppContext.Provider value={idleAppContext(http)}>
        <NomineePanel />
      </AppContext.Provider>,
    );
    await until(() => problemOf(root) === errorMessage(new ApiError(0, 'offline')));
    expect(pageText(root)).toContain('Nominated partner');
  });
});
