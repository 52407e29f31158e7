import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';
import { AlertDialog, AlertDialogAction, AlertDialogCancel, AlertDialogContent, AlertDialogTitle } from './alert-dialog';
import { Button } from './button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from './dialog';
import { AlertInView } from './feedback';
import { Input } from './input';
import { contactTypes, countries, labelOf, vendorTypes } from './reference-tables';
import {
  activeColor,
  activeColorName,
  badgeColors,
  priorityColor,
  priorityColorName,
  projectStatusColor,
  projectStatusColorName,
  StatusBadge,
  taskStatusColor,
  taskStatusColorName,
} from './status-badge';
import { Slider } from './slider';

describe('status badge colours', () => {
  test.each([
    [projectStatusColor, 'released', 'green'],
    [projectStatusColor, 'complete', 'blue'],
    [projectStatusColor, 'mastering', 'purple'],
    [projectStatusColor, 'mixing', 'yellow'],
    [projectStatusColor, 'recording', 'orange'],
    [projectStatusColor, 'planning', 'grey'],
    [projectStatusColor, '', 'grey'],
    [projectStatusColor, 'archived', 'grey'],
    [projectStatusColor, 'constructor', 'grey'],
    [taskStatusColor, 'complete', 'green'],
    [taskStatusColor, 'review', 'yellow'],
    [taskStatusColor, 'in_progress', 'blue'],
    [taskStatusColor, 'todo', 'grey'],
    [taskStatusColor, 'blocked', 'grey'],
    [priorityColor, 'urgent', 'red'],
    [priorityColor, 'high', 'orange'],
    [priorityColor, 'medium', 'yellow'],
    [priorityColor, 'low', 'grey'],
    [priorityColor, 'URGENT', 'grey'],
  ] as const)('%o %j is %s', (helper, value, colour) => {
    expect(helper(value)).toBe(badgeColors[colour]);
  });

  test('active and inactive', () => {
    expect(activeColor(true)).toBe(badgeColors.green);
    expect(activeColor(false)).toBe(badgeColors.inactiveGrey);
  });

  test.each([
    [projectStatusColorName, projectStatusColor, ['released', 'mixing', 'planning', 'constructor']],
    [taskStatusColorName, taskStatusColor, ['review', 'todo']],
    [priorityColorName, priorityColor, ['urgent', 'low', 'hasOwnProperty']],
  ] as const)('%o names the colour whose classes the class helper gives', (name, classes, values) => {
    for (const value of values) expect(badgeColors[name(value)]).toBe(classes(value));
  });

  test('the badge takes its colour and block form as variants; a caller class still wins', () => {
    render(
      <>
        <StatusBadge color={activeColorName(false)}>Inactive</StatusBadge>
        <StatusBadge color="purple" block className="px-4">
          Mastering
        </StatusBadge>
        <StatusBadge className={priorityColor('urgent')}>Urgent</StatusBadge>
      </>,
    );
    const inactive = screen.getByText('Inactive').className.split(' ');
    expect(inactive).toEqual(expect.arrayContaining([...badgeColors.inactiveGrey.split(' '), 'inline-block', 'px-2']));
    const mastering = screen.getByText('Mastering').className.split(' ');
    expect(mastering).toEqual(expect.arrayContaining([...badgeColors.purple.split(' '), 'block', 'px-4']));
    expect(mastering).not.toContain('inline-block');
    expect(mastering).not.toContain('px-2');
    expect(screen.getByText('Urgent').className.split(' ')).toEqual(expect.arrayContaining(badgeColors.red.split(' ')));
  });
});

describe('reference tables', () => {
  test('flags are the regional indicator pairs of the codes', () => {
    expect(countries).toHaveLength(50);
    expect(countries.find((row) => row.code === 'GB')!.flag).toBe('\u{1F1EC}\u{1F1E7}');
    expect(countries.find((row) => row.code === 'ZA')!.flag).toBe('\u{1F1FF}\u{1F1E6}');
    expect(new Set(countries.map((row) => row.code)).size).toBe(50);
  });

  test.each([
    [vendorTypes, 'pr_marketing', 'PR & Marketing'],
    [vendorTypes, 'artwork_design', 'Artwork & Design'],
    [contactTypes, 'company', 'Company'],
  ])('%#: %s reads %s', (table, value, label) => {
    expect(labelOf(table, value)).toBe(label);
  });
});

describe('kit components', () => {
  test('a caller class wins over the kit class for the same property', () => {
    render(<Button className="h-10 px-1">Go</Button>);
    const button = screen.getByRole('button', { name: 'Go' });
    expect(button.className).toContain('h-10');
    expect(button.className).not.toContain('h-7');
    expect(button.className).not.toContain('px-3');
    expect(button.getAttribute('type')).toBe('button');
  });

  test('the destructive variant replaces the primary look, in a button and in an alert action', () => {
    render(
      <>
        <Button variant="destructive">Delete</Button>
        <AlertDialog open>
          <AlertDialogContent aria-describedby={undefined}>
            <AlertDialogTitle>Delete?</AlertDialogTitle>
            <AlertDialogAction variant="destructive">Delete for good</AlertDialogAction>
            <AlertDialogAction>Keep</AlertDialogAction>
          </AlertDialogContent>
        </AlertDialog>
      </>,
    );
    for (const name of ['Delete', 'Delete for good']) {
      const classes = screen.getByRole('button', { name, hidden: true }).className.split(' ');
      expect(classes).toEqual(
        expect.arrayContaining(['bg-destructive', 'text-destructive-foreground', 'hover:bg-destructive/90']),
      );
      // No trace of the primary look, not even while pressed.
      expect(classes.filter((entry) => entry.includes('primary'))).toEqual([]);
    }
    expect(screen.getByRole('button', { name: 'Keep' }).className).toContain('bg-primary');
  });

  test('a disabled button inside a form ignores clicks', () => {
    const onClick = vi.fn();
    render(
      <form>
        <Button disabled onClick={onClick}>
          Save
        </Button>
      </form>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(onClick).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Save' }).className).toContain('disabled:pointer-events-none');
  });

  test.each([
    ['no values', {}, 2],
    ['a list of one value', { value: [40] }, 1],
    ['two default values', { defaultValue: [10, 60] }, 2],
  ])('a slider given %s shows %i thumb(s)', (_description, props, thumbs) => {
    render(<Slider {...props} />);
    expect(screen.getAllByRole('slider')).toHaveLength(thumbs);
  });

  test('a slider without values puts its two thumbs at the bounds', () => {
    render(<Slider min={0} max={1} step={0.01} />);
    expect(screen.getAllByRole('slider').map((thumb) => thumb.getAttribute('aria-valuenow'))).toEqual(['0', '1']);
  });

  test('a dialog focuses its first field, skips the close button, ignores outside clicks and closes on Escape', () => {
    const onOpenChange = vi.fn();
    render(
      <Dialog open onOpenChange={onOpenChange}>
        <DialogContent aria-describedby={undefined}>
          <DialogHeader>
            <DialogTitle>Edit</DialogTitle>
          </DialogHeader>
          <div>
            <a href="#x">help</a>
            <Input aria-label="Name" />
          </div>
        </DialogContent>
      </Dialog>,
    );
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Name' }));
    expect(screen.getByRole('button', { name: 'Close' }).getAttribute('tabindex')).toBe('-1');

    fireEvent.pointerDown(document.body);
    expect(onOpenChange).not.toHaveBeenCalled();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  test('an alert dialog opens with the cancel button focused', () => {
    render(
      <AlertDialog open>
        <AlertDialogContent aria-describedby={undefined}>
          <AlertDialogTitle>Delete?</AlertDialogTitle>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction>Delete</AlertDialogAction>
        </AlertDialogContent>
      </AlertDialog>,
    );
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Cancel' }));
  });
});

// The alert answers a button that may be far from it; it must not pull the page back on every render,
// as while the user scrolls up to mend the field it names.
test('AlertInView scrolls itself into sight when its text changes, and only then', () => {
  const scrolled: Element[] = [];
  const scrollIntoView = vi.fn(function (this: Element) {
    scrolled.push(this);
  });
  const own = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollIntoView');
  Object.defineProperty(Element.prototype, 'scrollIntoView', { value: scrollIntoView, configurable: true });
  try {
    const view = render(<AlertInView text="Priority is required" className="extra" />);
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toBe('Priority is required');
    expect(scrolled).toEqual([alert]);
    expect(scrollIntoView).toHaveBeenLastCalledWith({ block: 'nearest' });
    view.rerender(<AlertInView text="Priority is required" className="other" />);
    expect(scrolled).toHaveLength(1);
    view.rerender(<AlertInView text="Status is required" className="other" />);
    expect(scrolled).toEqual([alert, alert]);
  } finally {
    if (own) Object.defineProperty(Element.prototype, 'scrollIntoView', own);
    else delete (Element.prototype as { scrollIntoView?: unknown }).scrollIntoView;
  }
});
