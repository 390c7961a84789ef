import type { ChecklistPart, ChecklistSection, ChecklistTick } from './types';

/** The built-in checklist's template id and the top-level list its section lists go under. */
export const builtinTemplateId = 'ostervane';
export const builtinChecklistName = 'Ostervane';
/** The list that holds the built-in checklist's progress when it is used on the whole vault. */
export const builtinChecklistTitle = 'Ostervane checklist';
/** The list that holds templates, assignments and the progress of every other checklist. */
export const checklistsFolderName = 'Checklists';

/** The country section 12 of the built-in checklist speaks of. */
export const defaultHomeCountry = 'South Africa';

/** Reminder shown with the estate plan section of the built-in checklist. */
export const willReviewRemark = 'A will should be looked at again at least every five years.';
export const willSectionNo = 15;

export const checklistTick = (id: string, label: string): ChecklistTick => ({ id, label });
const tick = checklistTick;

export const checklistRowKey = (no: number, tickId: string): string => `${no}.${tickId}`;

/** "1. Personal information": also the name of the list made for the section. */
export function checklistSectionTitle(section: { no: number; title: string }): string {
  const title = section.title;
  return `${section.no}. ${title.charAt(0).toUpperCase()}${title.slice(1)}`;
}

export const checklistParts: readonly ChecklistPart[] = [
  { letter: 'A', title: 'Private records' },
  { letter: 'B', title: 'Financials' },
  { letter: 'C', title: 'Relations' },
  { letter: 'D', title: 'Imperative details' },
  { letter: 'E', title: 'The plan' },
];

/** The built-in catalogue, with the home country that section 12 names. */
export function checklistCatalogue(homeCountry: string = defaultHomeCountry): ChecklistSection[] {
  return [
    {
      no: 1,
      part: 'A',
      title: 'Personal information',
      line: 'Who you are, in full: identity papers, address, qualifications, family and the professionals you rely on.',
      ticks: [
        tick('id-doc', 'Identity document'),
        tick('passport', 'Passport'),
        tick('licence', "Driver's licence"),
        tick('birth-cert', 'Birth certificate'),
        tick('res-address', 'Residential address'),
        tick('post-address', 'Postal address'),
        tick('phone-contract', 'Telephone contract'),
        tick('cell-contract', 'Cell phone contract'),
        tick('accomplishments', 'Accomplishments'),
        tick('education', 'Education'),
        tick('qualifications', 'Qualifications and certificates'),
        tick('family-contacts', 'Family and friends contact details'),
        tick('vip-contacts', 'VIP contact details'),
        tick('marital', 'Marital status'),
        tick('marriage-licence', 'Marriage licence'),
        tick('prenup', 'Prenuptial agreement'),
        tick('commitments', 'Pending commitments'),
        tick('lawsuits', 'Pending lawsuits'),
        tick('military', 'Military / navy information'),
        tick('other', 'Other'),
      ],
    },
    {
      no: 2,
      part: 'A',
      title: 'Medical records',
      line: 'Your medical history in one place, for the moment you cannot speak for yourself.',
      ticks: [
        tick('doctors', 'Doctors and specialists contact details'),
        tick('blood', 'Blood type'),
        tick('chronic', 'Chronic medications'),
        tick('allergies', 'Allergies'),
        tick('illnesses', 'Illnesses'),
        tick('abnormalities', 'Abnormalities'),
        tick('surgeries', 'Surgeries'),
        tick('aid', 'Medical aid'),
        tick('aid-no', 'Medical aid number'),
        tick('aid-cost', 'Medical aid contributions'),
        tick('other', 'Other confidential medical information'),
      ],
    },
    {
      no: 3,
      part: 'A',
      title: 'Movables',
      line: 'Things you own that can be moved, and the papers that prove or insure them, plus your digital life.',
      ticks: [
        tick('jewellery', 'Jewellery'),
        tick('clothing', 'Clothing'),
        tick('carpets', 'Persian carpets'),
        tick('vehicles', 'Vehicle details'),
        tick('planes', 'Plane titles'),
        tick('boats', 'Boat licences'),
        tick('charities', 'Charity information'),
        tick('subscriptions', 'Online subscriptions'),
        tick('devices', 'Digital equipment'),
        tick('social', 'Social media accounts'),
        tick('isp', 'Internet providers'),
        tick('digital-assets', 'Digital assets'),
        tick('ip', 'Intellectual property'),
        tick('software', 'Software'),
        tick('other', 'Other'),
      ],
    },
    {
      no: 4,
      part: 'A',
      title: 'Immovables',
      line: 'Property: deeds, bonds, agreements and the practical details of each place.',
      ticks: [
        tick('details', 'Property details'),
        tick('location', 'Location'),
        tick('descriptions', 'Descriptions'),
        tick('deeds', 'Deeds'),
        tick('agreements', 'Agreements'),
        tick('bond', 'Mortgage bond information'),
      ],
    },
    {
      no: 5,
      part: 'B',
      title: 'Financials',
      line: 'Income, debts, bank accounts, cards and a budget.',
      ticks: [
        tick('employment', 'Employment details'),
        tick('income', 'Source of income'),
        tick('net-worth', 'Net worth'),
        tick('occupation', 'Occupation'),
        tick('period', 'Period of current position'),
        tick('contract', 'Contract details'),
        tick('budget', 'Budget'),
        tick('donations', 'Donations'),
        tick('creditors', 'Creditors'),
        tick('loans', 'Loans'),
        tick('liabilities', 'Liabilities'),
        tick('debtors', 'Debtors'),
        tick('banks', 'Bank accounts'),
        tick('shop-cards', 'Shopping cards'),
      ],
    },
    {
      no: 6,
      part: 'B',
      title: 'Tax records',
      line: 'Your tax number, returns and who deals with your taxes.',
      ticks: [
        tick('tax-no', 'Income tax number'),
        tick('returns', 'Tax returns'),
        tick('efiling', 'E-filing details'),
      ],
    },
    {
      no: 7,
      part: 'B',
      title: 'Securities and insurances',
      line: 'Investments, policies and every protection you have taken out.',
      ticks: [
        tick('investments', 'Investments'),
        tick('money-market', 'Money market accounts'),
        tick('policies', 'Policies'),
        tick('insurances', 'Insurances'),
        tick('bonds', 'Bonds'),
        tick('shares', 'Shares'),
        tick('crypto', 'Cryptocurrency'),
        tick('cash', 'Cash'),
      ],
    },
    {
      no: 8,
      part: 'C',
      title: 'Human dependants',
      line: 'The people who rely on you and what they would need to know.',
      ticks: [
        tick('spouse', 'Spouse identification'),
        tick('children', 'Children information'),
        tick('godchildren', 'Godchildren'),
        tick('parents', 'Parents'),
        tick('elderly', 'Elderly'),
        tick('guardians', 'Guardians'),
        tick('special-needs', 'Special needs'),
        tick('medical', 'Medical records'),
        tick('important', 'Important information'),
        tick('education', 'Education'),
      ],
    },
    {
      no: 9,
      part: 'C',
      title: 'Animal dependants',
      line: 'Pets and other animals that depend on you, and who will look after them.',
      ticks: [
        tick('name', 'Name'),
        tick('description', 'Description'),
        tick('licence', 'Licence'),
        tick('chip', 'Chip information'),
        tick('diet', 'Diet report'),
        tick('vet', 'Appointed veterinarian'),
        tick('guardians', 'Guardians'),
        tick('care', 'Special care instructions'),
        tick('important', 'Important information'),
      ],
    },
    {
      no: 10,
      part: 'C',
      title: 'Trusts',
      line: 'Trusts you have set up, run or benefit from.',
      ticks: [
        tick('type', 'Type'),
        tick('registration', 'Registration'),
        tick('trustees', 'Trustees'),
        tick('agreement', 'Agreement'),
        tick('beneficiaries', 'Beneficiaries'),
      ],
    },
    {
      no: 11,
      part: 'D',
      title: 'Business entities',
      line: 'Where a business’s papers are and who can keep it running or wind it up.',
      ticks: [
        tick('name', 'Name'),
        tick('description', 'Description'),
        tick('reg-no', 'Registration number'),
        tick('corporation', 'Corporation details'),
        tick('contact', 'Contact details'),
        tick('website', 'Website'),
        tick('members', 'Members / partners'),
        tick('address', 'Address'),
        tick('lease', 'Lease'),
        tick('agreements', 'Agreements'),
        tick('ip', 'Intellectual property'),
        tick('media', 'Video and audio material'),
        tick('suppliers', 'Suppliers'),
        tick('protection', 'Protection of business'),
        tick('documents', 'Location of documents'),
      ],
    },
    {
      no: 12,
      part: 'D',
      title: 'International items',
      line: `Anything you hold, or people you know, outside ${homeCountry}.`,
      ticks: [
        tick('citizenship', 'Citizen documentation'),
        tick('entities', 'Business entities'),
        tick('property', 'Property information'),
        tick('vaccination', 'Medical vaccination details'),
      ],
    },
    {
      no: 13,
      part: 'D',
      title: 'Other sensitive information',
      line: 'Safes, storage units, spare keys, pins and anything you hold for other people.',
      ticks: [
        tick('details', 'Details'),
        tick('location', 'Location'),
        tick('pin', 'Password / pin'),
        tick('access', 'Access'),
        tick('storage', 'Storage units'),
        tick('safe', 'Safe location'),
        tick('contents', 'Contents'),
        tick('weapons', 'Weapons'),
        tick('pins', 'Pins and passwords'),
        tick('historical', 'Historical documents'),
        tick('old-records', 'Safe keeping of old records'),
        tick('memories', 'Memories, diaries, recordings'),
      ],
    },
    {
      no: 14,
      part: 'E',
      title: 'Retirement plans',
      line: 'Policies, pension and what you want your next chapter to look like.',
      ticks: [
        tick('policy', 'Retirement policy'),
        tick('pension', 'Pension fund'),
        tick('home', 'Selected retirement home'),
        tick('nursing', 'Nursing home preferences'),
        tick('goals', 'Ideas and goals'),
      ],
    },
    {
      no: 15,
      part: 'E',
      title: 'Estate plan and administration',
      line: 'Your will, wishes, letters and the legal documents your executor and family will need.',
      ticks: [
        tick('estate-plan', 'Estate plan'),
        tick('will', 'Last will and testament'),
        tick('burial', 'Arrangements for death and burial'),
        tick('funeral', 'Funeral expenses'),
        tick('memorial', 'Memorial events'),
        tick('obituary', 'Obituary'),
        tick('gifts', 'Special gift memorandum'),
        tick('letters', 'Personal letters to loved ones'),
        tick('thoughts', 'Thoughts about life and advice'),
        tick('recorded', 'Recorded messages'),
        tick('estate-tax', 'Estate tax'),
        tick('life-insurance', 'Life insurance'),
        tick('health-proxy', 'Health care proxy (power of attorney)'),
        tick('living-will', 'Directive to physicians (living will)'),
        tick('poa', 'General power of attorney'),
        tick('guardianship', 'Proof of guardianship'),
        tick('trustee-affidavit', 'Sworn affidavit by independent trustee'),
        tick('pets-end', 'Pets: end of life instructions'),
      ],
    },
  ];
}

export const checklistSections: readonly ChecklistSection[] = checklistCatalogue();
