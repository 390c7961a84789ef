import { describe, expect, it } from 'vitest';
import { serviceConfig } from './config';

describe('service configuration', () => {
  it.each([
    [
      'nothing set',
      {},
      { port: 8787, db: '/home/ann/.local/share/tessalock-service/service.sqlite' },
    ],
    [
      'a data folder',
      { XDG_DATA_HOME: '/data' },
      { port: 8787, db: '/data/tessalock-service/service.sqlite' },
    ],
    [
      'a relative data folder, which is ignored',
      { XDG_DATA_HOME: 'data' },
      { port: 8787, db: '/home/ann/.local/share/tessalock-service/service.sqlite' },
    ],
    [
      'a port and a database',
      { TESSALOCK_SERVICE_PORT: '9000', TESSALOCK_SERVICE_DB: ':memory:' },
      { port: 9000, db: ':memory:' },
    ],
    [
      'port 0',
      { TESSALOCK_SERVICE_PORT: '0' },
      { port: 0, db: '/home/ann/.local/share/tessalock-service/service.sqlite' },
    ],
    [
      'a mail drop',
      { TESSALOCK_SERVICE_DB: ':memory:', TESSALOCK_SERVICE_MAIL_DIR: '/tmp/mail' },
      { port: 8787, db: ':memory:', mailDrop: '/tmp/mail' },
    ],
    [
      'pages for browsers and their address',
      {
        TESSALOCK_SERVICE_DB: ':memory:',
        TESSALOCK_SERVICE_PAGES: '/srv/pages',
        TESSALOCK_SERVICE_WEB_ORIGIN: 'http://127.0.0.1:8787',
      },
      { port: 8787, db: ':memory:', pages: '/srv/pages', webOrigin: 'http://127.0.0.1:8787' },
    ],
  ])('%s', (_, env, expected) => {
    expect(serviceConfig(env, '/home/ann')).toEqual(expected);
  });

  it.each(['http', '-1', '65536', '80.5'])('refuses the port %s', (port) => {
    expect(() => serviceConfig({ TESSALOCK_SERVICE_PORT: port }, '/home/ann')).toThrow(
      'TESSALOCK_SERVICE_PORT must be a port number',
    );
  });

  it.each(['127.0.0.1:8787', 'ftp://host', 'http://host/path', 'http://host:8787/'])(
    'refuses the web address %s',
    (origin) => {
      expect(() => serviceConfig({ TESSALOCK_SERVICE_WEB_ORIGIN: origin }, '/home/ann')).toThrow(
        'TESSALOCK_SERVICE_WEB_ORIGIN must be an origin',
      );
    },
  );

  it('reads the brand', () => {
    const env = {
      TESSALOCK_SERVICE_BRAND: '{"colour":"#0a7d5a","displayName":"Acme","label":"acme"}',
    };
    expect(serviceConfig(env, '/home/ann').brand).toEqual({
      colour: '#0a7d5a',
      displayName: 'Acme',
      label: 'acme',
    });
    expect(serviceConfig({}, '/home/ann').brand).toBeUndefined();
  });

  it.each([
    ['not JSON', '{colour', 'must be JSON'],
    ['a colour that ends the declaration', '{"colour":"red;x:y","displayName":"A"}', 'CSS colour'],
    ['no name', '{"colour":"red"}', 'displayName'],
    ['a label that is not text', '{"colour":"red","displayName":"A","label":5}', 'label'],
  ])('refuses a brand with %s', (_, text, reason) => {
    expect(() => serviceConfig({ TESSALOCK_SERVICE_BRAND: text }, '/home/ann')).toThrow(reason);
  });
});
