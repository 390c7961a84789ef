export { VaultPage } from './page/VaultPage';
