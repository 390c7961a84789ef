// The document commands, as the documents handlers call them.
import type { DocumentCommands } from '../types';
import type { Invoke } from './invoke';

export function documentCommands(invoke: Invoke): DocumentCommands {
  return {
    save: (name, bytes) =>
      invoke<string>('save_download', bytes, { headers: { 'x-name': encodeURIComponent(name) } }),
    open: (bytes, name, withProgram) =>
      invoke('open_document', bytes, {
        headers: { 'x-name': encodeURIComponent(name), 'x-with': withProgram },
      }),
    read: (path) => invoke<Uint8Array>('read_document', { path }),
    stat: (path) => invoke('stat_document', { path }),
    discard: async (path) => void (await invoke('discard_document', { path })),
    plumewick: () => invoke('plumewick_available'),
  };
}
