export type FieldKind = 'text' | 'secret' | 'multiline' | 'date';

export interface TemplateField {
  key: string;
  label: string;
  kind: FieldKind;
}

export interface ItemTemplate {
  type: string;
  label: string;
  fields: TemplateField[];
  group?: string;
  /** shown in the editor */
  warning?: string;
  /** made by the system, not offered for new items */
  hidden?: boolean;
}

export const itemTypeGroupOrder = [
  'Common',
  'Identity and licences',
  'Money and insurance',
  'Health',
  'People',
  'Legacy and wishes',
  'Other',
] as const;

const text = (key: string, label: string): TemplateField => ({ key, label, kind: 'text' });
const secret = (key: string, label: string): TemplateField => ({ key, label, kind: 'secret' });
const multiline = (key: string, label: string): TemplateField => ({
  key,
  label,
  kind: 'multiline',
});
const date = (key: string, label: string): TemplateField => ({ key, label, kind: 'date' });
const notes = multiline('notes', 'Notes');
const original = text('original', 'Where the original is kept');

export const itemTypes: readonly ItemTemplate[] = [
  {
    type: 'login',
    group: 'Common',
    label: 'Password / login',
    fields: [text('username', 'Username or email'), secret('password', 'Password'), notes],
  },
  {
    type: 'bank',
    group: 'Common',
    label: 'Bank account',
    fields: [
      text('bank', 'Bank'),
      text('holder', 'Account holder'),
      secret('number', 'Account number'),
      text('branch', 'Branch code'),
      text('accountType', 'Account type'),
      notes,
    ],
  },
  {
    type: 'card',
    group: 'Common',
    label: 'Card',
    fields: [
      text('holder', 'Name on card'),
      secret('number', 'Card number'),
      text('expiry', 'Expiry (MM/YY)'),
      secret('cvv', 'CVV'),
      secret('pin', 'PIN'),
      notes,
    ],
  },
  {
    type: 'insurance',
    group: 'Money and insurance',
    label: 'Insurance policy',
    fields: [
      text('insurer', 'Insurer'),
      text('policy', 'Policy number'),
      text('cover', 'What it covers'),
      text('phone', 'Claims phone number'),
      notes,
    ],
  },
  {
    type: 'crypto',
    group: 'Money and insurance',
    label: 'Crypto wallet',
    fields: [
      text('wallet', 'Wallet'),
      text('where', 'Where the wallet or device is'),
      secret('phrase', 'Recovery phrase'),
      notes,
    ],
    warning:
      'Anyone who reads a recovery phrase can take the coins. It is stored encrypted here, but think about whether the people who might unlock this vault should see it.',
  },
  {
    type: 'medical',
    group: 'Health',
    label: 'Medical / medication',
    fields: [
      text('person', 'Who'),
      text('condition', 'Condition or allergy'),
      text('medication', 'Medication'),
      text('dosage', 'Dosage and times'),
      text('doctor', 'Doctor'),
      text('doctorPhone', "Doctor's phone"),
      notes,
    ],
  },
  {
    type: 'contact',
    group: 'People',
    label: 'Contact',
    fields: [
      text('name', 'Name'),
      text('relationship', 'Who they are (attorney, accountant, …)'),
      text('phone', 'Phone'),
      text('email', 'Email'),
      multiline('address', 'Address'),
      notes,
    ],
  },
  {
    type: 'identity',
    group: 'Common',
    label: 'Identity document',
    fields: [
      text('person', 'Whose'),
      text('document', 'Document (ID, passport, birth certificate, …)'),
      text('number', 'Number'),
      date('expires', 'Expires'),
      original,
      notes,
    ],
  },
  {
    type: 'licence',
    group: 'Identity and licences',
    label: "Licence (driver's, firearm, boat, …)",
    fields: [
      text('person', 'Whose'),
      text('licence', "Kind of licence (driver's, firearm, boat, pilot, …)"),
      text('number', 'Licence number'),
      text('issuedBy', 'Issued by'),
      date('issued', 'Issued'),
      date('expires', 'Expires'),
      original,
      notes,
    ],
  },
  {
    type: 'certificate',
    group: 'Identity and licences',
    label: 'Certificate',
    fields: [
      text('person', 'Whose'),
      text('certificate', 'Certificate (qualification, marriage, vaccination, …)'),
      text('number', 'Certificate number'),
      text('issuedBy', 'Issued by'),
      date('issued', 'Issued'),
      date('expires', 'Expires (if it does)'),
      original,
      notes,
    ],
  },
  {
    type: 'will',
    group: 'Legacy and wishes',
    label: 'Where my will is',
    fields: [
      multiline('where', 'Where the signed original is'),
      text('executor', 'Executor'),
      text('attorney', 'Attorney'),
      text('attorneyPhone', "Attorney's phone"),
      notes,
    ],
  },
  {
    type: 'legal',
    group: 'Legacy and wishes',
    label: 'Legal document (power of attorney, affidavit, deed, …)',
    fields: [
      text('document', 'Document (power of attorney, living will, affidavit, deed, …)'),
      text('person', 'Whose / about'),
      date('signed', 'Signed on'),
      date('expires', 'Expires or is reviewed by (if it does)'),
      text('attorney', 'Attorney or witness'),
      text('attorneyPhone', "Attorney's phone"),
      text('original', 'Where the signed original is kept'),
      notes,
    ],
  },
  {
    type: 'letter',
    group: 'Legacy and wishes',
    label: 'Letter to a loved one',
    fields: [text('to', 'To'), multiline('letter', 'Letter')],
  },
  { type: 'note', group: 'Common', label: 'Note', fields: [notes] },
  { type: 'document', label: 'Document', fields: [], hidden: true },
  { type: 'checklist', label: 'Checklist progress', fields: [], hidden: true },
];

const noteTemplate = itemTypes.find((template) => template.type === 'note')!;

/** The template of a type; an unknown type is shown as a note. */
export function itemTemplate(type: string): ItemTemplate {
  return itemTypes.find((template) => template.type === type) ?? noteTemplate;
}

/** The types a user may pick for a new item, by group. */
export function itemTypeGroups(): { label: string; templates: ItemTemplate[] }[] {
  return itemTypeGroupOrder
    .map((label) => ({
      label,
      templates: itemTypes.filter(
        (template) => !template.hidden && (template.group ?? 'Other') === label,
      ),
    }))
    .filter((group) => group.templates.length > 0);
}
