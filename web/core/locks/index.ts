export {
  createUnitLocks,
  maxWrongPasswords,
  type LockSnapshot,
  type LockUnit,
  type OpenAnswer,
  type SetUnitsOptions,
  type UnitLocks,
  type UnitLocksOptions,
  type UnitProof,
} from './unitLocks';
