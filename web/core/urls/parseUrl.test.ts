import { describe, expect, it } from 'vitest';
import { parseUrl } from './parseUrl';

describe('parseUrl', () => {
  it.each([
    ['example.com/login', 'https://example.com/login'],
    ['  http://Example.com  ', 'http://example.com/'],
    ['android://com.example.app', 'android://com.example.app'],
    ['androidapp:com.example', 'androidapp:com.example'],
    ['localhost:8080/login', 'https://localhost:8080/login'],
    ['example.com:8443', 'https://example.com:8443/'],
    ['192.168.1.1:8006?x=1', 'https://192.168.1.1:8006/?x=1'],
    ['tel:5551234567', 'tel:5551234567'],
    ['http://[::1]:3000', 'http://[::1]:3000/'],
  ])('reads %j as %s', (text, href) => {
    expect(parseUrl(text)?.href).toBe(href);
  });

  it.each(['', '   ', 'https://', 'http://exa mple.com'])('gives nothing for %j', (text) => {
    expect(parseUrl(text)).toBeUndefined();
  });
});
