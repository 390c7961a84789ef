export interface KitPreset {
  id: '2of3' | '2of2' | '2of2now';
  m: number;
  n: number;
  delayDays: number;
  need: string;
  title: string;
  blurb: string;
  warning?: string;
  recommended: boolean;
  holders: string[];
  /** No waiting period: the user must acknowledge it before going on. */
  strong: boolean;
}

export const kitPresets: readonly KitPreset[] = [
  {
    id: '2of3',
    m: 2,
    n: 3,
    delayDays: 7,
    need: 'Any 2 of 3 people',
    title: 'Two of three people, with a waiting period',
    blurb:
      'Any two of the three can start an unlock. You are warned by email and can stop it during the waiting period. If one part is lost, the other two still work.',
    recommended: true,
    holders: ['My partner', 'My attorney', 'Safe-deposit box or executor'],
    strong: false,
  },
  {
    id: '2of2',
    m: 2,
    n: 2,
    delayDays: 7,
    need: 'Both of 2 people',
    title: 'Both of two people, with a waiting period',
    blurb: 'Both people must take part. You are warned and can stop it during the waiting period.',
    warning:
      'If either part is lost or destroyed, nobody can ever unlock this vault for you. Consider two of three instead.',
    recommended: false,
    holders: ['My partner', 'My attorney'],
    strong: false,
  },
  {
    id: '2of2now',
    m: 2,
    n: 2,
    delayDays: 0,
    need: 'Both of 2 people, at once',
    title: 'Both of two people, no waiting period',
    blurb: 'The vault opens the moment both parts are entered.',
    warning:
      'There is no time to stop an unlock: if the two holders act together while you are alive and well, they get in immediately and you only hear about it afterwards. And if either part is lost, nobody can ever unlock this vault.',
    recommended: false,
    holders: ['My partner', 'My attorney'],
    strong: true,
  },
];

export function kitPreset(id: string): KitPreset {
  return kitPresets.find((preset) => preset.id === id) ?? kitPresets[0]!;
}

export const waitingDayChoices = [0, 3, 7, 14, 30] as const;
