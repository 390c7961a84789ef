export type * from './types';
export * from './catalogue';
export * from './engine';
export * from './progress';
export * from './outline';
export * from './templates';
export * from './checklistIndex';
