/**
 * The folders shared with an account, as its shares list and its sync answer
 * show them. A folder's parent is named only when that is shared with the
 * account too; otherwise the folder stands at the top.
 */
export const SHARED_FOLDERS_SELECT = `SELECT s.folder_id, s.sealed_folder_key, f.encrypted_name, f.key_version, s.access, s.shared_by,
            CASE WHEN p.folder_id IS NULL THEN NULL ELSE f.parent_id END AS parent_id
     FROM folder_shares s JOIN folders f ON f.id = s.folder_id
     LEFT JOIN folder_shares p ON p.folder_id = f.parent_id AND p.account_id = s.account_id`;

export interface SharedFolderRow {
  folder_id: string;
  sealed_folder_key: string;
  encrypted_name: string;
  key_version: number;
  access: string;
  shared_by: string;
  parent_id: string | null;
}

export const sharedFolderView = (row: SharedFolderRow) => ({
  folderId: row.folder_id,
  sealedFolderKey: row.sealed_folder_key,
  encryptedName: row.encrypted_name,
  keyVersion: row.key_version,
  access: row.access,
  sharedBy: row.shared_by,
  parentId: row.parent_id,
});
