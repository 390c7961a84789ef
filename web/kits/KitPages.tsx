import { hostOrigin } from '../core/api';
import { QrCode } from '../ui/QrCode';
import {
  issueDate,
  letterParagraphs,
  OPENS_NOTHING,
  partLink,
  type PrintableKit,
} from './printable';

/** The kit's pages as the browser prints them: one part per sheet. */
export function KitPages({ kit, origin = hostOrigin() }: { kit: PrintableKit; origin?: string }) {
  return (
    <div class="kit-pages">
      {kit.parts.map((part) => {
        const letter = letterParagraphs(kit, part, origin);
        const [, afterNothing = ''] = letter.whatToDo.split(OPENS_NOTHING);
        const [beforeAddress = '', afterAddress = ''] = afterNothing.split(`${origin}/emergency`);
        return (
          <section class="kit-page" data-part={part.x} data-code={part.code} key={part.x}>
            <h2>Tessalock emergency key</h2>
            <p class="kit-page-part">
              Part {part.x} of {kit.n} · {kit.m} needed
            </p>
            <p>
              <strong>For:</strong> {part.holder} · <strong>Owner:</strong> {kit.owner} ·{' '}
              <strong>Issued:</strong> {issueDate(kit.issuedAt)}
            </p>
            <p>{letter.greeting}</p>
            <p>{letter.asked}</p>
            <p>
              <strong>{OPENS_NOTHING}</strong>
              {beforeAddress}
              <strong>{origin}/emergency</strong>
              {afterAddress}
            </p>
            <p>{letter.keepSafe}</p>
            <div class="kit-page-key">
              <QrCode
                text={partLink(origin, part.code)}
                label={`QR code for key part ${part.x}`}
                size={150}
              />
              <ol class="kit-page-words" aria-label={`Key part ${part.x} as 40 words`}>
                {part.words.map((word) => (
                  <li>{word}</li>
                ))}
              </ol>
            </div>
            <p class="kit-page-code">
              Or as one code: <code>{part.code}</code>
            </p>
          </section>
        );
      })}
    </div>
  );
}
