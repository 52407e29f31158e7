import type { DraggableAttributes, DraggableSyntheticListeners } from '@dnd-kit/core';
import { X } from 'lucide-react';
import { forwardRef, type CSSProperties, type KeyboardEvent, type ReactNode } from 'react';
import { cn } from '../kit/cn';
import { focusRing } from '../kit/utils';
import type { Tab } from '../shell/tabs';

// What the strip's drag support adds to an entry: its node, its place while moved, its handlers.
export interface TabDrag {
  setNodeRef: (node: HTMLElement | null) => void;
  style: CSSProperties;
  attributes: DraggableAttributes;
  listeners: DraggableSyntheticListeners;
  isDragging: boolean;
}

export interface TabEntryProps {
  tab: Tab;
  active: boolean;
  closable: boolean;
  onActivate: () => void;
  onClose: () => void;
  drag?: TabDrag;
}

export function TabEntry({ tab, active, closable, onActivate, onClose, drag }: TabEntryProps) {
  const dragging = drag?.isDragging ?? false;
  return (
    <div
      ref={drag?.setNodeRef}
      style={drag?.style}
      tabIndex={0}
      {...drag?.attributes}
      {...drag?.listeners}
      role="tab"
      aria-selected={active}
      data-tab-id={tab.id}
      onClick={onActivate}
      // Enter opens the tab; Space (the drag's key) picks it up to move it.
      onKeyDown={(event: KeyboardEvent<HTMLDivElement>) => {
        drag?.listeners?.onKeyDown?.(event);
        if (event.key === 'Enter' && !dragging && event.target === event.currentTarget) {
          event.preventDefault();
          onActivate();
        }
      }}
      className={cn(
        'group flex h-full shrink-0 items-center gap-1 border-r px-3 text-xs',
        focusRing,
        'focus-visible:ring-offset-0 focus-visible:ring-inset',
        active
          ? 'border-b-2 border-b-primary bg-background font-medium'
          : 'border-b border-b-transparent bg-card hover:bg-accent',
        dragging && 'relative z-10 opacity-80',
      )}
    >
      <span title={tab.title} className="max-w-[120px] truncate">
        {tab.title}
      </span>
      {closable && (
        <button
          type="button"
          aria-label={`Close ${tab.title}`}
          className="rounded-sm p-0.5 opacity-60 hover:bg-accent hover:opacity-100"
          // The press must not start a drag, and the click must not also activate the tab.
          onPointerDown={(event) => event.stopPropagation()}
          onKeyDown={(event) => event.stopPropagation()}
          onClick={(event) => {
            event.stopPropagation();
            onClose();
          }}
        >
          <X className="h-3 w-3" />
        </button>
      )}
    </div>
  );
}

export const TabList = forwardRef<HTMLDivElement, { children: ReactNode }>(({ children }, ref) => (
  <div
    ref={ref}
    role="tablist"
    aria-label="Open tabs"
    className="flex h-8 shrink-0 overflow-x-auto overflow-y-hidden border-b bg-card [scrollbar-width:none] [&::-webkit-scrollbar]:hidden"
  >
    {children}
  </div>
));
TabList.displayName = 'TabList';
