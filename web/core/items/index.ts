export * from './itemValue';
export { normaliseItem } from './normalise';
export * from './itemTypes';
export { blankItem, editableItem, itemUris, upgradeItem, urisOf } from './upgrade';
export { keepPasswordHistory, setItemPassword } from './passwordHistory';
export { canonicalItemJson, conflictCopy, sameItem } from './conflicts';
export { itemExpiry, reminderAmount, reminderDays, type ReminderUnit } from './dates';
export { itemSubtitle } from './subtitle';
