import { Icon } from '../../ui/Icon';

/** How many files an item carries; nothing when it has none. */
export function FileCount({ n }: { n: number }) {
  if (!n) return null;
  const files = n === 1 ? 'file' : 'files';
  return (
    <span
      class="file-count"
      title={`${n} ${files}`}
      aria-label={`${n} ${files} attached`}
      role="img"
    >
      <Icon name="file" size={14} />
      {n}
    </span>
  );
}
