export {
  byFolderName,
  folderPath,
  folderPathName,
  folderSubtree,
  folderTree,
  maxFolderDepth,
  moveTargets,
  subtreeDepth,
  type FolderLike,
  type FolderNode,
} from './folderTree';
export { allVaultTiles, isVaultTile, vaultArt, vaultTiles, type VaultTile } from './vaultTiles';
