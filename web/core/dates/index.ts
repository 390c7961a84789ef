export { formatDateTime, formatLongDate, formatMediumDate, type TimeValue } from './formatDates';
