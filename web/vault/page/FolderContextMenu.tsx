import { useEffect } from 'preact/hooks';
import { MenuList } from '../navigation/menus';
import { menuPlacement } from './pageRules';
import type { PageFolder } from './seams';

/** The right-click menu of a folder tile; any click, Escape or scroll closes it. */
export function FolderContextMenu({
  folder,
  x,
  y,
  onAddSub,
  onClose,
}: {
  folder: PageFolder;
  x: number;
  y: number;
  onAddSub: () => void;
  onClose: () => void;
}) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    // Added after the click that opened the menu has finished.
    const timer = setTimeout(() => {
      window.addEventListener('click', onClose);
      window.addEventListener('scroll', onClose, true);
    });
    window.addEventListener('keydown', onKey);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('click', onClose);
      window.removeEventListener('scroll', onClose, true);
      window.removeEventListener('keydown', onKey);
    };
  }, [onClose]);
  const at = menuPlacement({ x, y }, { width: window.innerWidth, height: window.innerHeight });
  return (
    <div class="context-menu" style={{ left: `${at.x}px`, top: `${at.y}px` }}>
      <MenuList
        label={`Actions for ${folder.name}`}
        entries={[{ icon: 'folder-plus', label: ' Add sub folder', run: onAddSub }]}
      />
    </div>
  );
}
