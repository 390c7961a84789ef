import { describe, expect, it } from 'vitest';
import { registrableDomain } from './registrableDomain';

describe('registrableDomain', () => {
  it.each([
    ['example.com', 'example.com'],
    ['mail.example.com', 'example.com'],
    ['www.example.co.uk', 'example.co.uk'],
    ['alice.github.io', 'alice.github.io'],
    ['www.alice.github.io', 'alice.github.io'],
    ['github.io', 'github.io'],
    ['localhost', 'localhost'],
    ['192.168.1.1', '192.168.1.1'],
    ['[::1]', '::1'],
    ['[2001:db8::1]', '2001:db8::1'],
  ])('of %s is %s', (host, domain) => {
    expect(registrableDomain(host)).toBe(domain);
  });
});
