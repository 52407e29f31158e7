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
import { TabEntry, TabList, type TabEntryProps } from './tab-entry';
import type { Tab } from '../shell/tabs';

// Space picks a tab up and drops it; Enter is left to activate it.
const moveKeys = { start: ['Space'], cancel: ['Escape'], end: ['Space'] };
const accessibility = {
  screenReaderInstructions: {
    draggable:
      'Press Enter to show this tab. To move it, press Space, move it with the arrow keys, and press Space again to drop it or Escape to cancel.',
  },
};

function SortableTabEntry(props: Omit<TabEntryProps, 'drag'>) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: props.tab.id });
  const style = { transform: CSS.Translate.toString(transform), transition };
  return <TabEntry {...props} drag={{ setNodeRef, style, attributes, listeners, isDragging }} />;
}

export interface SortableTabsProps {
  tabs: readonly Tab[];
  entry: (tab: Tab) => Omit<TabEntryProps, 'drag'>;
  onMove: (from: number, to: number) => void;
  stripRef: (node: HTMLDivElement | null) => void;
}

// The strip whose entries move by dragging: a drag of 8 px or more reorders, a shorter one is a click.
export function SortableTabs({ tabs, entry, onMove, stripRef }: SortableTabsProps) {
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 8 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates, keyboardCodes: moveKeys }),
  );
  const dropped = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const from = tabs.findIndex((tab) => tab.id === active.id);
    const to = tabs.findIndex((tab) => tab.id === over.id);
    if (from >= 0 && to >= 0) onMove(from, to);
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
        <TabList ref={stripRef}>
          {tabs.map((tab) => (
            <SortableTabEntry key={tab.id} {...entry(tab)} />
          ))}
        </TabList>
      </SortableContext>
    </DndContext>
  );
}
