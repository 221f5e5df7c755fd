// The interface's icons: line drawings on a 24 × 24 box in the current text
// colour, hidden from assistive technology.

import type { ReactNode } from 'react';

interface IconProps {
  size: number;
  stroke: number;
  children: ReactNode;
  className?: string;
}

function Icon({ size, stroke, children, className }: IconProps) {
  return (
    <svg
      className={className ? `icon ${className}` : 'icon'}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={stroke}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

export const PlusIcon = () => (
  <Icon size={14} stroke={2}>
    <path d="M12 5v14M5 12h14" />
  </Icon>
);

export const MoreIcon = () => (
  <Icon size={14} stroke={2.6}>
    <path d="M5 12h.01M12 12h.01M19 12h.01" />
  </Icon>
);

export const SidebarIcon = () => (
  <Icon size={14} stroke={1.8}>
    <rect x="3" y="4" width="18" height="16" rx="2.5" />
    <path d="M9 4v16" />
  </Icon>
);

export const ChevronRightIcon = ({ className }: { className?: string }) => (
  <Icon size={10} stroke={2.6} {...(className ? { className } : {})}>
    <path d="m9 5 7 7-7 7" />
  </Icon>
);

export const ChevronDownIcon = ({ className }: { className?: string }) => (
  <Icon size={11} stroke={2} {...(className ? { className } : {})}>
    <path d="m6 9 6 6 6-6" />
  </Icon>
);

export const FolderIcon = () => (
  <Icon size={14} stroke={1.8} className="icon-folder">
    <path d="M3 7.5A2.5 2.5 0 0 1 5.5 5H9l2 2.5h7.5A2.5 2.5 0 0 1 21 10v7.5a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 17.5z" />
  </Icon>
);

export const LayersIcon = () => (
  <Icon size={15} stroke={1.8}>
    <path d="m12 3 9 5-9 5-9-5z" />
    <path d="m3 13 9 5 9-5" />
  </Icon>
);

export const SearchIcon = () => (
  <Icon size={13} stroke={2}>
    <circle cx="11" cy="11" r="7" />
    <path d="m20 20-4-4" />
  </Icon>
);

// The one filled icon.
export const PlayIcon = () => (
  <svg className="icon" width={11} height={11} viewBox="0 0 24 24" fill="currentColor" aria-hidden="true" focusable="false">
    <path d="M7 4.5v15a1 1 0 0 0 1.5.86l12.5-7.5a1 1 0 0 0 0-1.72L8.5 3.64A1 1 0 0 0 7 4.5z" />
  </svg>
);

export const ListIcon = () => (
  <Icon size={12} stroke={2}>
    <path d="M4 6h16M4 12h16M4 18h10" />
  </Icon>
);

export const PencilIcon = () => (
  <Icon size={15} stroke={1.8}>
    <path d="M16.5 3.5a2.1 2.1 0 0 1 3 3L8 18l-4 1 1-4z" />
  </Icon>
);

// 15px by default, 12px in the settings tabs.
export const SlidersIcon = ({ size = 15 }: { size?: number }) => (
  <Icon size={size} stroke={1.8}>
    <path d="M4 8h16M4 16h16" />
    <circle className="icon-knob" cx="9" cy="8" r="2.5" />
    <circle className="icon-knob" cx="15" cy="16" r="2.5" />
  </Icon>
);

export const UploadIcon = () => (
  <Icon size={22} stroke={1.8}>
    <path d="M12 15V4M7.5 8.5 12 4l4.5 4.5" />
    <path d="M4 14v4a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-4" />
  </Icon>
);

export const SunIcon = () => (
  <Icon size={14} stroke={1.8}>
    <circle cx="12" cy="12" r="4" />
    <path d="M12 2v2M12 20v2M2 12h2M20 12h2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4" />
  </Icon>
);

export const MoonIcon = () => (
  <Icon size={14} stroke={1.8}>
    <path d="M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z" />
  </Icon>
);
