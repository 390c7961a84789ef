export { sendAuditEvents, type AuditEvent } from './audit';
export { auditLabel, auditLabels, isEmergencyEvent, type AuditLogEntry } from './labels';
export { AUDIT_PAGE_SIZE, listAudit } from './list';
