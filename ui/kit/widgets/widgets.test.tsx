import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../../testing/fake-host';
import { contactTypes, countries, genres } from '../reference-tables';
import { Combobox } from './combobox';
import { DatePicker, type DateChange } from './date-picker';
import { EmailInput } from './email-input';
import { ImagePicker } from './image-picker';
import { PhoneInput } from './phone-input';
import { CityPicker, CountryPicker } from './place-pickers';
import { TagInput } from './tag-input';
import { useMaskedWhileBlurred } from './use-masked-while-blurred';
import { focusRing } from '../utils';

vi.mock('../../api/host', () => import('../../testing/fake-host'));

beforeEach(() => host.resetHost());
afterEach(() => vi.restoreAllMocks());

// Holds the value as a real owner would and records every report.
function Owned<T>({
  initial,
  children,
  reports,
}: {
  initial: T;
  reports: T[];
  children: (value: T, set: (value: T) => void) => React.ReactNode;
}) {
  const [value, setValue] = useState(initial);
  return (
    <>
      {children(value, (next) => {
        reports.push(next);
        setValue(next);
      })}
    </>
  );
}

const options = (rows: readonly { value: string; label: string }[]) => rows.map((row) => ({ ...row }));

describe('Combobox', () => {
  test('shows the chosen label; picking it again clears the choice and the placeholder returns', async () => {
    const user = userEvent.setup();
    const reports: string[] = [];
    render(
      <Owned initial="company" reports={reports}>
        {(value, set) => <Combobox options={options(contactTypes)} value={value} onValueChange={set} />}
      </Owned>,
    );
    const trigger = screen.getByRole('combobox');
    expect(trigger.textContent).toBe('Company');

    await user.click(trigger);
    await user.click(await screen.findByRole('option', { name: 'Company' }));
    expect(reports).toEqual(['']);
    expect(screen.getByRole('combobox').textContent).toBe('Select...');
    expect(screen.queryByRole('option')).toBeNull();
  });

  test('typing part of a label finds a record keyed by id; Enter picks it', async () => {
    const user = userEvent.setup();
    const onValueChange = vi.fn();
    const artists = [
      { value: 'id-7f3', label: 'Nina Simone' },
      { value: 'id-19a', label: 'Miles Davis' },
      { value: 'id-c02', label: 'Ella Fitzgerald' },
    ];
    render(<Combobox options={artists} value="" onValueChange={onValueChange} placeholder="Select artist" />);
    await user.click(screen.getByRole('combobox'));
    await user.type(screen.getByPlaceholderText('Search...'), 'davi');
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['Miles Davis']);
    await user.keyboard('{Enter}');
    expect(onValueChange).toHaveBeenCalledWith('id-19a');
  });

  test('ids are not searched, only what the option shows; no match shows the empty text', async () => {
    const user = userEvent.setup();
    render(
      <Combobox
        options={[{ value: 'in_progress', label: 'In Progress' }]}
        value=""
        onValueChange={() => {}}
        emptyText="Nothing here."
      />,
    );
    await user.click(screen.getByRole('combobox'));
    await user.type(screen.getByPlaceholderText('Search...'), 'in_');
    expect(screen.queryAllByRole('option')).toHaveLength(0);
    expect(screen.getByText('Nothing here.')).toBeTruthy();
  });

  test('an option with the empty value reports the empty text', async () => {
    const user = userEvent.setup();
    const onValueChange = vi.fn();
    render(
      <Combobox
        options={[{ value: '', label: 'All' }, { value: 'high', label: 'High' }]}
        value="high"
        onValueChange={onValueChange}
      />,
    );
    await user.click(screen.getByRole('combobox'));
    await user.click(screen.getByRole('option', { name: 'All' }));
    expect(onValueChange).toHaveBeenCalledWith('');
  });
});

describe('TagInput', () => {
  function renderTags(initial: string, suggestions: string[], reports: string[] = []) {
    render(
      <Owned initial={initial} reports={reports}>
        {(value, set) => <TagInput value={value} onChange={set} suggestions={suggestions} />}
      </Owned>,
    );
    return { field: screen.getByRole('textbox'), reports };
  }

  const chips = () => screen.queryAllByRole('button', { name: /^Remove / }).map((b) => b.getAttribute('aria-label'));

  test('reads entries split at commas; adding joins them with ", "', async () => {
    const user = userEvent.setup();
    const { field, reports } = renderTags('Pop,Rock', []);
    expect(chips()).toEqual(['Remove Pop', 'Remove Rock']);
    await user.type(field, 'Jazz{Enter}');
    expect(reports).toEqual(['Pop, Rock, Jazz']);
    expect((field as HTMLInputElement).value).toBe('');
  });

  test('Enter in an empty field adds nothing; a padded text is trimmed; "," adds too and is not typed', async () => {
    const user = userEvent.setup();
    const suggestions = ['Pop'];
    const { field, reports } = renderTags('', suggestions);
    await user.type(field, '{Enter}');
    expect(reports).toEqual([]);
    expect(suggestions).toEqual(['Pop']);

    await user.type(field, '  Lo-Fi  {Enter}');
    await user.type(field, 'Dub,');
    expect(reports).toEqual(['Lo-Fi', 'Lo-Fi, Dub']);
    expect((field as HTMLInputElement).value).toBe('');
  });

  test('Enter does not submit a surrounding form', async () => {
    const user = userEvent.setup();
    const submit = vi.fn((event: Event) => event.preventDefault());
    render(
      <form onSubmit={(event) => submit(event.nativeEvent)}>
        <TagInput value="" onChange={() => {}} />
      </form>,
    );
    await user.type(screen.getByRole('textbox'), 'x{Enter}');
    expect(submit).not.toHaveBeenCalled();
  });

  test('a duplicate is not added', async () => {
    const user = userEvent.setup();
    const { field, reports } = renderTags('Pop', []);
    await user.type(field, 'Pop{Enter}');
    expect(reports).toEqual([]);
  });

  test('suggestions contain the text ignoring case, skip entries and keep list order', async () => {
    const user = userEvent.setup();
    renderTags('Hip-Hop', genres);
    await user.type(screen.getByRole('textbox'), 'hop');
    const offered = screen.getAllByRole('option').map((option) => option.textContent);
    expect(offered).toEqual(['Lo-Fi Hip-Hop', 'Instrumental Hip-Hop']);
  });

  test('clicking a suggestion adds it', async () => {
    const user = userEvent.setup();
    const { field, reports } = renderTags('', ['Pop', 'Rock']);
    await user.type(field, 'ro');
    await user.click(screen.getByRole('option', { name: 'Rock' }));
    expect(reports).toEqual(['Rock']);
  });

  test('a typed value is offered by every TagInput sharing the list until Backspace removes it again', async () => {
    const user = userEvent.setup();
    const shared = ['Pop', 'Rock'];
    const artistGenres: string[] = [];
    const trackGenre: string[] = [];
    render(
      <>
        <Owned initial="" reports={artistGenres}>
          {(value, set) => <TagInput value={value} onChange={set} suggestions={shared} />}
        </Owned>
        <Owned initial="" reports={trackGenre}>
          {(value, set) => <TagInput value={value} onChange={set} suggestions={shared} />}
        </Owned>
      </>,
    );
    const [artistField, trackField] = screen.getAllByRole('textbox');
    await user.type(artistField!, 'Chiptune{Enter}');
    expect(shared).toEqual(['Pop', 'Rock', 'Chiptune']);

    await user.type(trackField!, 'chip');
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['Chiptune']);

    await user.click(artistField!);
    await user.keyboard('{Backspace}');
    expect(artistGenres).toEqual(['Chiptune', '']);
    expect(shared).toEqual(['Pop', 'Rock']);
  });

  test('a built-in suggestion picked and removed with Backspace stays offered', async () => {
    const user = userEvent.setup();
    const shared = ['Pop', 'Rock'];
    const { field, reports } = renderTags('', shared);
    await user.type(field, 'Pop{Enter}');
    await user.keyboard('{Backspace}');
    expect(reports).toEqual(['Pop', '']);
    expect(shared).toEqual(['Pop', 'Rock']);
  });

  test('Backspace removes the last entry with its duplicates; a chip X removes its text only from the entries', async () => {
    const user = userEvent.setup();
    const shared = ['Pop'];
    const { field, reports } = renderTags('Rock, Jazz, Rock', shared);
    await user.click(field);
    await user.keyboard('{Backspace}');
    expect(reports).toEqual(['Jazz']);
    await user.click(screen.getByRole('button', { name: 'Remove Jazz' }));
    expect(reports).toEqual(['Jazz', '']);
    expect(shared).toEqual(['Pop']);
  });

  test('fields without a list of their own never offer each other what was typed', async () => {
    const user = userEvent.setup();
    render(
      <>
        <TagInput value="" onChange={() => {}} placeholder="first" />
        <TagInput value="" onChange={() => {}} placeholder="second" />
      </>,
    );
    await user.type(screen.getByPlaceholderText('first'), 'Chiptune{Enter}');
    await user.type(screen.getByPlaceholderText('second'), 'chip');
    expect(screen.queryAllByRole('option')).toEqual([]);

    // A field mounted later starts empty too.
    render(<TagInput value="" onChange={() => {}} placeholder="third" />);
    await user.type(screen.getByPlaceholderText('third'), 'chip');
    expect(screen.queryAllByRole('option')).toEqual([]);
  });

  test('with caching off a typed value does not join the list', async () => {
    const user = userEvent.setup();
    const shared = ['Recording'];
    render(<TagInput value="" onChange={() => {}} suggestions={shared} cacheCustomValues={false} />);
    await user.type(screen.getByRole('textbox'), 'Foley{Enter}');
    expect(shared).toEqual(['Recording']);
  });
});

describe('EmailInput', () => {
  test('masked without focus, plain while focused; reports the real text', async () => {
    const user = userEvent.setup();
    const reports: string[] = [];
    render(
      <Owned initial="abcdefghij@example.com" reports={reports}>
        {(value, set) => <EmailInput value={value} onChange={(event) => set(event.target.value)} />}
      </Owned>,
    );
    const field = screen.getByRole('textbox') as HTMLInputElement;
    expect(field.value).toBe('a••••••j@example.com');
    expect(field.type).toBe('text');
    expect(screen.getByText('@')).toBeTruthy();

    await user.click(field);
    expect(field.value).toBe('abcdefghij@example.com');
    expect(field.type).toBe('email');
    await user.type(field, 'x');
    expect(reports).toEqual(['abcdefghij@example.comx']);

    await user.tab();
    expect(field.value).toBe('a••••••j@example.comx');
  });
});

describe('useMaskedWhileBlurred', () => {
  function Field({ text, onFocus, onBlur }: { text: string; onFocus?: () => void; onBlur?: () => void }) {
    const masked = useMaskedWhileBlurred(text, (shown) => shown.replace(/./g, '*'), { onFocus, onBlur });
    return (
      <input
        aria-label="secret"
        data-focused={masked.focused}
        value={masked.shown}
        onFocus={masked.onFocus}
        onBlur={masked.onBlur}
        readOnly
      />
    );
  }

  test('masked while blurred, plain while focused, follows a new text, runs the owner’s handlers', async () => {
    const user = userEvent.setup();
    const calls: string[] = [];
    const handlers = { onFocus: () => calls.push('focus'), onBlur: () => calls.push('blur') };
    const { rerender } = render(<Field text="abc" {...handlers} />);
    const field = screen.getByRole('textbox') as HTMLInputElement;
    expect([field.value, field.dataset.focused]).toEqual(['***', 'false']);

    await user.click(field);
    expect([field.value, field.dataset.focused]).toEqual(['abc', 'true']);
    rerender(<Field text="abcd" {...handlers} />);
    expect(field.value).toBe('abcd');

    await user.tab();
    expect([field.value, field.dataset.focused]).toEqual(['****', 'false']);
    expect(calls).toEqual(['focus', 'blur']);
  });

  test('works without owner handlers', async () => {
    const user = userEvent.setup();
    render(<Field text="xy" />);
    await user.click(screen.getByRole('textbox'));
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('xy');
  });
});

describe('PhoneInput', () => {
  const codeButton = () => screen.getByRole('button', { name: 'Country code' });
  const numberField = () => screen.getByPlaceholderText('Phone number') as HTMLInputElement;

  test('a "+44" value shows the British flag, the code and the masked number; letters cannot be typed', async () => {
    const user = userEvent.setup();
    const reports: string[] = [];
    render(
      <Owned initial="+44 7700 900123" reports={reports}>
        {(value, set) => <PhoneInput value={value} onChange={set} />}
      </Owned>,
    );
    expect(codeButton().textContent).toBe(`${countries[1]!.flag}+44`);
    expect(numberField().value).toBe('77•••••••23');

    await user.click(numberField());
    expect(numberField().value).toBe('7700 900123');
    await user.type(numberField(), 'ab+');
    expect(numberField().value).toBe('7700 900123');
    expect(reports.every((report) => report === '+44 7700 900123')).toBe(true);
  });

  test('the country button shows the focus ring when Tab reaches it', async () => {
    const user = userEvent.setup();
    render(<PhoneInput value="+44 7700 900123" onChange={() => {}} />);
    await user.tab();
    expect(document.activeElement).toBe(codeButton());
    const classes = codeButton().className.split(' ');
    expect(classes).toEqual(expect.arrayContaining(focusRing.split(' ')));
    // Nothing may take the focused button's outline away outside the ring's own rule.
    const outlineRemoved = classes.filter((entry) => entry.endsWith('outline-none'));
    expect(outlineRemoved).toEqual(['focus-visible:outline-none']);
  });

  test('"+1" reads as the United States, the first of the rows sharing it', () => {
    render(<PhoneInput value="+1 5551234" onChange={() => {}} />);
    expect(codeButton().textContent).toBe(`${countries[0]!.flag}+1`);
  });

  test('a country given as Germany with an empty value chooses Germany; digits report "+49 " and the digits', async () => {
    const user = userEvent.setup();
    const reports: string[] = [];
    render(
      <Owned initial="" reports={reports}>
        {(value, set) => <PhoneInput value={value} onChange={set} country="Germany" />}
      </Owned>,
    );
    expect(codeButton().textContent).toContain('+49');
    await user.type(numberField(), '030');
    expect(reports).toEqual(['+49 0', '+49 03', '+49 030']);
  });

  test('without a country the chooser shows "+?" and the number is reported alone', async () => {
    const user = userEvent.setup();
    const reports: string[] = [];
    render(
      <Owned initial="" reports={reports}>
        {(value, set) => <PhoneInput value={value} onChange={set} />}
      </Owned>,
    );
    expect(codeButton().textContent).toBe('+?');
    await user.type(numberField(), '12');
    expect(reports).toEqual(['1', '12']);
  });

  test('picking a country reports the code with the number; a bare code when the number is empty', async () => {
    const user = userEvent.setup();
    const reports: string[] = [];
    render(
      <Owned initial="" reports={reports}>
        {(value, set) => <PhoneInput value={value} onChange={set} />}
      </Owned>,
    );
    await user.click(codeButton());
    await user.type(screen.getByPlaceholderText('Search country...'), 'franc');
    await user.click(screen.getByRole('option', { name: /France/ }));
    expect(reports).toEqual(['+33']);
    expect(screen.queryByPlaceholderText('Search country...')).toBeNull();
  });

  test('a new value from the owner is read again; the widget’s own reports are not', async () => {
    const user = userEvent.setup();
    function TwoRecords() {
      const [value, setValue] = useState('+44 7700 900123');
      return (
        <>
          <PhoneInput value={value} onChange={setValue} />
          <button type="button" onClick={() => setValue('+33 612345678')}>
            next record
          </button>
        </>
      );
    }
    render(<TwoRecords />);
    await user.click(screen.getByRole('button', { name: 'next record' }));
    expect(codeButton().textContent).toContain('+33');
    await user.click(numberField());
    expect(numberField().value).toBe('612345678');
    await user.type(numberField(), ' ');
    // The trimmed report does not eat the space being typed.
    expect(numberField().value).toBe('612345678 ');
  });
});

describe('CountryPicker and CityPicker', () => {
  test('the country list has every country in table order; a value naming none shows the placeholder', async () => {
    const user = userEvent.setup();
    const onValueChange = vi.fn();
    render(<CountryPicker value="Atlantis" onValueChange={onValueChange} />);
    expect(screen.getByRole('combobox').textContent).toBe('Select country...');
    await user.click(screen.getByRole('combobox'));
    const names = screen.getAllByRole('option').map((option) => option.textContent?.slice(4));
    expect(names).toHaveLength(50);
    expect(names[0]).toBe('United States');
    expect(names[49]).toBe('Pakistan');
    await user.click(screen.getByRole('option', { name: /Ghana/ }));
    expect(onValueChange).toHaveBeenCalledWith('Ghana');
  });

  test('picking the current country reports it again', async () => {
    const user = userEvent.setup();
    const onValueChange = vi.fn();
    render(<CountryPicker value="Ghana" onValueChange={onValueChange} />);
    expect(screen.getByRole('combobox').textContent).toContain('Ghana');
    await user.click(screen.getByRole('combobox'));
    await user.click(screen.getByRole('option', { name: /Ghana/ }));
    expect(onValueChange).toHaveBeenCalledWith('Ghana');
  });

  test('typing "berlin" offers Berlin and no custom item', async () => {
    const user = userEvent.setup();
    render(<CityPicker value="" onValueChange={() => {}} />);
    await user.click(screen.getByRole('combobox'));
    await user.type(screen.getByPlaceholderText('Search or type city...'), 'berlin');
    expect(screen.queryByText('Custom')).toBeNull();
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['Berlin']);
  });

  test('a text no city contains offers only the custom item, which reports the text as typed', async () => {
    const user = userEvent.setup();
    const onValueChange = vi.fn();
    render(<CityPicker value="" onValueChange={onValueChange} />);
    await user.click(screen.getByRole('combobox'));
    await user.type(screen.getByPlaceholderText('Search or type city...'), 'Ouagadougou ');
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['Use "Ouagadougou "']);
    await user.click(screen.getByRole('option'));
    expect(onValueChange).toHaveBeenCalledWith('Ouagadougou ');

    await user.click(screen.getByRole('combobox'));
    expect((screen.getByPlaceholderText('Search or type city...') as HTMLInputElement).value).toBe('');
  });

  test('a partial text offers the custom item first, then the cities containing it', async () => {
    const user = userEvent.setup();
    render(<CityPicker value="Lagos" onValueChange={() => {}} />);
    expect(screen.getByRole('combobox').textContent).toBe('Lagos');
    await user.click(screen.getByRole('combobox'));
    await user.type(screen.getByPlaceholderText('Search or type city...'), 'ago');
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual([
      'Use "ago"',
      'Chicago',
      'Lagos',
    ]);
  });
});

describe('DatePicker', () => {
  // East of UTC, local midnight is the previous day in UTC: the report must still be the clicked day.
  const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
  const zone = env.TZ;
  beforeAll(() => {
    env.TZ = 'Asia/Tokyo';
  });
  afterAll(() => {
    if (zone === undefined) delete env.TZ;
    else env.TZ = zone;
  });

  test('shows the stored day in long form and reports a clicked day as that calendar date', async () => {
    const user = userEvent.setup();
    const stored: string[] = [];
    const changes: DateChange[] = [];
    const { container } = render(
      <Owned initial="2025-03-09" reports={stored}>
        {(value, set) => (
          <DatePicker
            name="due_date"
            value={value}
            onChange={(change) => {
              changes.push(change);
              set(change.target.value);
            }}
          />
        )}
      </Owned>,
    );
    const hidden = container.querySelector('input[type=hidden]') as HTMLInputElement;
    expect(screen.getByRole('button', { name: /March 9th, 2025/ })).toBeTruthy();
    expect(hidden.value).toBe('2025-03-09');

    await user.click(screen.getByRole('button', { name: /March 9th, 2025/ }));
    const grid = await screen.findByRole('grid');
    await user.click(within(grid).getByRole('button', { name: /March 31st, 2025/ }));
    expect(changes.map((change) => change.target)).toEqual([{ name: 'due_date', value: '2025-03-31' }]);
    expect(stored).toEqual(['2025-03-31']);
    expect(screen.getAllByText('March 31st, 2025').length).toBeGreaterThan(0);
    expect(hidden.value).toBe('2025-03-31');
    // The calendar stays open after a choice.
    expect(screen.getByRole('grid')).toBeTruthy();
  });

  test('an empty value shows the placeholder and the hidden input is empty', () => {
    const { container } = render(<DatePicker value="" onChange={() => {}} />);
    expect(screen.getByRole('button').textContent).toBe('Select date');
    expect((container.querySelector('input[type=hidden]') as HTMLInputElement).value).toBe('');
  });
});

describe('ImagePicker', () => {
  function drop(target: Element, file: File, uriList: string) {
    const dataTransfer = {
      files: [file],
      getData: (type: string) => (type === 'text/uri-list' ? uriList : ''),
    };
    fireEvent.drop(target, { dataTransfer });
  }

  test('dropping a picture selects its path; dropping a text file does nothing', () => {
    const onFileSelected = vi.fn();
    render(<ImagePicker onFileSelected={onFileSelected} label="Artist photo" />);
    const area = screen.getByRole('button', { name: 'Artist photo' });

    drop(area, new File(['x'], 'notes.txt', { type: 'text/plain' }), 'file:///home/u/notes.txt');
    expect(onFileSelected).not.toHaveBeenCalled();

    drop(area, new File(['x'], 'me.png', { type: 'image/png' }), 'file:///home/u/My%20Pictures/me.png\r\n');
    expect(onFileSelected).toHaveBeenCalledWith('/home/u/My Pictures/me.png');
  });

  test('a click opens the image file dialog; the chosen path is selected, cancelling selects nothing', async () => {
    const onFileSelected = vi.fn();
    host.answer('plugin:dialog|open', '/home/u/cover.jpg');
    render(<ImagePicker onFileSelected={onFileSelected} />);
    fireEvent.click(screen.getByRole('button', { name: 'Image' }));
    await waitFor(() => expect(onFileSelected).toHaveBeenCalledWith('/home/u/cover.jpg'));
    expect(host.callsOf('plugin:dialog|open')[0]!.args).toStrictEqual({
      options: {
        multiple: false,
        directory: false,
        filters: [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp', 'gif'] }],
      },
    });

    host.answer('plugin:dialog|open', null);
    fireEvent.click(screen.getByRole('button', { name: 'Image' }));
    await act(async () => {});
    expect(onFileSelected).toHaveBeenCalledTimes(1);
  });

  test('a failing dialog is logged', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    host.rejectWith('plugin:dialog|open', 'Command plugin:dialog|open not allowed by ACL');
    render(<ImagePicker onFileSelected={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Image' }));
    await waitFor(() =>
      expect(error).toHaveBeenCalledWith('Failed to open file dialog:', 'Command plugin:dialog|open not allowed by ACL'),
    );
  });

  test('with a value it shows the file through the asset address, and the clear button', () => {
    const onClear = vi.fn();
    render(<ImagePicker value="/home/u/a b.png" onFileSelected={() => {}} onClear={onClear} label="Cover" />);
    expect(screen.getByRole('img', { name: 'Cover' }).getAttribute('src')).toBe(
      'asset://localhost/%2Fhome%2Fu%2Fa%20b.png',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Remove image' }));
    expect(onClear).toHaveBeenCalled();
  });
});
