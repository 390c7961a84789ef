import { describe, expect, it } from 'vitest';
import { parseCsv } from './parseCsv';

describe('parseCsv', () => {
  it.each([
    [
      'plain fields',
      'a,b\nc,d',
      [
        ['a', 'b'],
        ['c', 'd'],
      ],
    ],
    ['a byte-order mark and a trailing line end', '\uFEFFa,b\r\n', [['a', 'b']]],
    ['blank lines', '\n\na\r\n\r\n\rb\n', [['a'], ['b']]],
    [
      'empty fields at the ends',
      ',a,\n,',
      [
        ['', 'a', ''],
        ['', ''],
      ],
    ],
    [
      'quoted separators, line ends and quotes',
      '"a,b","c\r\nd","e""f"\n',
      [['a,b', 'c\r\nd', 'e"f']],
    ],
    ['text after a closing quote', '"ab"c"d,x', [['abc"d', 'x']]],
    ['a quote inside an unquoted field', 'a"b,"c"', [['a"b', 'c']]],
    ['an empty quoted field', '"",x', [['', 'x']]],
    ['no text', '', []],
  ])('reads %s', (_, text, records) => expect(parseCsv(text)).toEqual(records));

  it('reads CR-only files like CR LF ones', () => {
    const crlf = 'name,url\r\n"a\r\nb","x,y"\r\n"q""",z\r\n';
    expect(parseCsv(crlf.replaceAll('\r\n', '\r'))).toEqual(
      parseCsv(crlf).map((record) => record.map((field) => field.replaceAll('\r\n', '\r'))),
    );
    expect(parseCsv(crlf.replaceAll('\r\n', '\r')).map((record) => record[1])).toEqual([
      'url',
      'x,y',
      'z',
    ]);
  });

  it.each(['"open', 'a,"b\nc', 'x,"a""'])('refuses the unclosed quote in %j', (text) =>
    expect(() => parseCsv(text)).toThrow(expect.objectContaining({ code: 'bad_file' })),
  );
});
