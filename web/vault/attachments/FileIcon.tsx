import { kindInfo } from './classify';

/** A page with a folded corner in the kind's colour, with a band carrying the kind's label. */
export function FileIcon({ kind, size = 32 }: { kind: string; size?: number }) {
  const { label, colour } = kindInfo(kind);
  return (
    <svg
      class="file-icon"
      width={size}
      height={size}
      viewBox="0 0 32 32"
      aria-hidden="true"
      focusable="false"
    >
      <path
        d="M7 2.5h13l6 6v21H7z"
        fill="#ffffff"
        stroke={colour}
        stroke-width="1.5"
        stroke-linejoin="round"
      />
      <path
        d="M20 2.5v6h6"
        fill="none"
        stroke={colour}
        stroke-width="1.5"
        stroke-linejoin="round"
      />
      <rect x="3" y="15" width={label.length > 3 ? 26 : 22} height="9" rx="1.5" fill={colour} />
      <text
        x={label.length > 3 ? 16 : 14}
        y="22"
        text-anchor="middle"
        font-family="system-ui, sans-serif"
        font-size="7"
        font-weight="700"
        fill="#ffffff"
      >
        {label}
      </text>
    </svg>
  );
}
