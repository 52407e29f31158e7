import { useEffect, useState } from 'react';
import { DataService } from '../api/client';
import { partlyCreated } from '../api/failure';
import type { Artist } from '../api/types';
import { useLibraryPath } from '../shell/library-path';
import { Input, Textarea } from '../kit/input';
import { genres } from '../kit/reference-tables';
import { CityPicker, CountryPicker, EmailInput, ImagePicker, PhoneInput, TagInput } from '../kit/widgets';
import { Field } from '../records/field';
import { edited, enterSaves, given, RecordDialog, SectionCaption, useRecordForm } from '../records/record-dialog';

export interface ArtistDialogProps {
  open: boolean;
  artist: Artist | null;
  onClose: (saved: boolean) => void;
}

const optionalKeys = [
  'label',
  'genres',
  'bio',
  'country',
  'city',
  'email',
  'phone',
  'website',
  'instagram',
  'youtube_url',
  'spotify_url',
  'apple_music_url',
  'notes',
] as const;
type Key = 'name' | (typeof optionalKeys)[number];
type Form = Record<Key, string>;

const streamingFields: { label: string; id: string; key: Key; placeholder: string; url: boolean }[] = [
  { label: 'Instagram', id: 'artist-instagram', key: 'instagram', placeholder: '@handle', url: false },
  { label: 'YouTube', id: 'artist-youtube', key: 'youtube_url', placeholder: 'https://youtube.com/@channel', url: true },
  {
    label: 'Spotify URL',
    id: 'artist-spotify',
    key: 'spotify_url',
    placeholder: 'https://open.spotify.com/artist/...',
    url: true,
  },
  {
    label: 'Apple Music URL',
    id: 'artist-apple',
    key: 'apple_music_url',
    placeholder: 'https://music.apple.com/artist/...',
    url: true,
  },
];

function formOf(artist: Artist | null): Form {
  const form = { name: artist?.name ?? '' } as Form;
  for (const key of optionalKeys) form[key] = artist?.[key] ?? '';
  return form;
}

// After a create whose picture failed, a retry sends only the fields changed since.
function changedSince(stored: Artist, form: Form): Partial<Form> {
  const changed: Partial<Form> = {};
  if (form.name !== stored.name) changed.name = form.name;
  for (const key of optionalKeys) if (form[key] !== (stored[key] ?? '')) changed[key] = form[key];
  return changed;
}

export function ArtistDialog({ open, artist, onClose }: ArtistDialogProps) {
  const libraryPath = useLibraryPath();
  const { form, set, text, saving, error, submit } = useRecordForm<Key>(open, artist?.id, () => formOf(artist));
  const [image, setImage] = useState<string | null>(null);
  const [created, setCreated] = useState<Artist | null>(null);

  useEffect(() => {
    if (!open) return;
    setImage(null);
    setCreated(null);
  }, [open, artist?.id]);

  const record = artist ?? created;
  // An artist created here exists whatever happens next, so its opener reloads on any close.
  const cancel = () => onClose(created !== null);

  const save = () =>
    submit(form.name.trim() === '' ? 'Name is required' : null, async () => {
      let id = record?.id;
      let madeNow = false;
      if (created) {
        const changed = changedSince(created, form);
        if (Object.keys(changed).length > 0) await DataService.updateArtist(created.id, changed);
      } else if (artist) {
        await DataService.updateArtist(artist.id, { name: form.name, ...edited(form, optionalKeys, artist) });
      } else {
        const made = await DataService.createArtist({ name: form.name, ...given(form, optionalKeys) });
        id = made.id;
        madeNow = true;
        // From here on the dialog edits this artist, so no retry creates a second one.
        setCreated(made);
      }
      if (image && id) {
        try {
          await DataService.saveArtistImage(id, form.name, image, libraryPath);
        } catch (failure) {
          if (!madeNow) throw failure;
          throw partlyCreated(
            `Artist "${form.name}"`,
            'its picture was not saved',
            failure,
            'Press Save Changes to try the picture again, or Cancel to keep the artist without it.',
          );
        }
      }
      onClose(true);
    });
  const onEnter = enterSaves(() => void save());
  return (
    <RecordDialog
      open={open}
      wide
      title={record ? 'Edit Artist' : 'New Artist'}
      description={record ? 'Update artist profile' : 'Add a new artist'}
      primary={record ? 'Save Changes' : 'Create Artist'}
      saving={saving}
      error={error}
      onCancel={cancel}
      onSave={() => void save()}
    >
      <div className="flex gap-4">
        <Field label="Photo">
          <ImagePicker
            label="Artist photo"
            value={image ?? record?.image_path ?? null}
            onFileSelected={setImage}
            onClear={image ? () => setImage(null) : undefined}
          />
        </Field>
        <div className="flex flex-1 flex-col gap-4">
          <Field label="Name" htmlFor="artist-name" required>
            <Input id="artist-name" autoFocus placeholder="Artist name" onKeyDown={onEnter} {...text('name')} />
          </Field>
          <Field label="Label" htmlFor="artist-label">
            <Input id="artist-label" placeholder="Record label" onKeyDown={onEnter} {...text('label')} />
          </Field>
        </div>
      </div>
      <Field label="Genres">
        <TagInput value={form.genres} onChange={set('genres')} suggestions={genres} placeholder="Add genre..." />
      </Field>
      <Field label="Bio" htmlFor="artist-bio">
        <Textarea id="artist-bio" rows={3} placeholder="Artist biography..." {...text('bio')} />
      </Field>
      <div className="grid grid-cols-2 gap-4">
        <Field label="Country">
          <CountryPicker value={form.country} onValueChange={set('country')} />
        </Field>
        <Field label="City">
          <CityPicker value={form.city} onValueChange={set('city')} />
        </Field>
      </div>
      <SectionCaption>Contact</SectionCaption>
      <div className="grid grid-cols-2 gap-4">
        <Field label="Email" htmlFor="artist-email">
          <EmailInput id="artist-email" placeholder="artist@example.com" onKeyDown={onEnter} {...text('email')} />
        </Field>
        <Field label="Phone" htmlFor="artist-phone">
          <PhoneInput
            id="artist-phone"
            value={form.phone}
            onChange={set('phone')}
            country={form.country || undefined}
            onKeyDown={onEnter}
          />
        </Field>
      </div>
      <Field label="Website" htmlFor="artist-website">
        <Input id="artist-website" type="url" placeholder="https://artist.example.com" onKeyDown={onEnter} {...text('website')} />
      </Field>
      <SectionCaption>Streaming &amp; Social</SectionCaption>
      <div className="grid grid-cols-2 gap-4">
        {streamingFields.map(({ label, id, key, placeholder, url }) => (
          <Field key={key} label={label} htmlFor={id}>
            <Input id={id} type={url ? 'url' : 'text'} placeholder={placeholder} onKeyDown={onEnter} {...text(key)} />
          </Field>
        ))}
      </div>
      <Field label="Notes" htmlFor="artist-notes">
        <Textarea id="artist-notes" rows={2} placeholder="Internal notes..." {...text('notes')} />
      </Field>
    </RecordDialog>
  );
}
