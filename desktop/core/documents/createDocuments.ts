// The whole-vault and document handlers, over the program's document commands.
import type { DocumentCommands, DocumentsContext, Handler } from '../types';
import { documentHandlers } from './documentHandlers';
import { vaultItemHandlers } from './vaultItems';

export function createDocuments(commands: DocumentCommands) {
  return (context: DocumentsContext): Record<string, Handler> => ({
    ...vaultItemHandlers(context, commands),
    ...documentHandlers(context, commands),
  });
}
