import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from '@dnd-kit/core';
import { restrictToHorizontalAxis } from '@dnd-kit/modifiers';
import {
  horizontalListSortingStrategy,
  SortableContext,
  sortableKeyboardCoordinates,
  useSortable,
} from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { X } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { cn } from '../kit/cn';
import { focusRing } from '../kit/utils';
import { dashboardTab, useTabs, type Tab } from '../shell/tabs';

interface TabEntryProps {
  tab: Tab;
  active: boolean;
  closable: boolean;
  onActivate: () => void;
  onClose: () => void;
}

function TabEntry({ tab, active, closable, onActivate, onClose }: TabEntryProps) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: tab.id });
  return (
    <div
      ref={setNodeRef}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      {...attributes}
      {...listeners}
      role="tab"
      aria-selected={active}
      data-tab-id={tab.id}
      onClick={onActivate}
      // Enter opens the tab; Space (the sensor's key) picks it up to move it.
      onKeyDown={(event) => {
        listeners?.onKeyDown?.(event);
        if (event.key === 'Enter' && !isDragging && event.target === event.currentTarget) {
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
        isDragging && 'relative z-10 opacity-80',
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

// Space picks a tab up and drops it; Enter is left to activate it.
const moveKeys = { start: ['Space'], cancel: ['Escape'], end: ['Space'] };
const accessibility = {
  screenReaderInstructions: {
    draggable:
      'Press Enter to show this tab. To move it, press Space, move it with the arrow keys, and press Space again to drop it or Escape to cancel.',
  },
};

// Brings the entry into the strip's visible stretch, moving the strip alone.
function scrollIntoStrip(strip: HTMLElement, entry: HTMLElement) {
  const shown = strip.getBoundingClientRect();
  const box = entry.getBoundingClientRect();
  if (box.left < shown.left) strip.scrollLeft -= shown.left - box.left;
  else if (box.right > shown.right) strip.scrollLeft += box.right - shown.right;
}

// One entry per open tab; a drag of 8 px or more reorders, a shorter one is a click.
export function TabStrip() {
  const { tabs, activeTabId, setActiveTab, closeTab, reorderTabs } = useTabs();
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 8 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates, keyboardCodes: moveKeys }),
  );
  const strip = useRef<HTMLDivElement>(null);

  // A tab opened or activated past the strip's edge comes into view.
  useEffect(() => {
    const entries = Array.from(strip.current?.children ?? []) as HTMLElement[];
    const entry = entries.find((element) => element.dataset.tabId === activeTabId);
    if (strip.current && entry) scrollIntoStrip(strip.current, entry);
  }, [activeTabId, tabs.length]);

  const dropped = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const from = tabs.findIndex((tab) => tab.id === active.id);
    const to = tabs.findIndex((tab) => tab.id === over.id);
    if (from >= 0 && to >= 0) reorderTabs(from, to);
  };

  return (
    <DndContext
      sensors={sensors}
      collisionDetection={closestCenter}
      modifiers={[restrictToHorizontalAxis]}
      accessibility={accessibility}
      onDragEnd={dropped}
    >
      <SortableContext items={tabs.map((tab) => tab.id)} strategy={horizontalListSortingStrategy}>
        <div
          ref={strip}
          role="tablist"
          aria-label="Open tabs"
          className="flex h-8 shrink-0 overflow-x-auto overflow-y-hidden border-b bg-card [scrollbar-width:none] [&::-webkit-scrollbar]:hidden"
        >
          {tabs.map((tab) => (
            <TabEntry
              key={tab.id}
              tab={tab}
              active={tab.id === activeTabId}
              closable={tab.id !== dashboardTab.id && tabs.length > 1}
              onActivate={() => setActiveTab(tab.id)}
              onClose={() => closeTab(tab.id)}
            />
          ))}
        </div>
      </SortableContext>
    </DndContext>
  );
}
