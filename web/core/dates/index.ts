export {
  formatDateTime,
  formatLongDate,
  formatMediumDate,
  monthNames,
  type TimeValue,
} from './formatDates';
