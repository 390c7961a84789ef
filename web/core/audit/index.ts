export { sendAuditEvents, type AuditEvent } from './audit';
