// Small records for the address book's page tests.
import type { Artist, Contact, Vendor } from '../api/types';

const stamps = {
  created_date: '2026-03-04T10:00:00+00:00',
  modified_date: '2026-03-04T10:00:00+00:00',
  created_by: 'nubo',
  modified_by: 'nubo',
};

export function artist(overrides: Partial<Artist> = {}): Artist {
  return {
    id: 'a1',
    name: 'Ada North',
    bio: null,
    genres: null,
    email: null,
    phone: null,
    website: null,
    instagram: null,
    youtube_url: null,
    spotify_url: null,
    apple_music_url: null,
    label: null,
    country: null,
    city: null,
    image_path: null,
    active: true,
    notes: null,
    ...stamps,
    ...overrides,
  };
}

export function contact(overrides: Partial<Contact> = {}): Contact {
  return {
    id: 'c1',
    name: 'Mara Quill',
    contact_type: 'person',
    email: null,
    phone: null,
    address: null,
    notes: null,
    communication_history: null,
    contracts: null,
    payment_history: null,
    ...stamps,
    ...overrides,
  };
}

export function vendor(overrides: Partial<Vendor> = {}): Vendor {
  return {
    id: 'v1',
    name: 'Harbour Sound',
    vendor_type: 'recording_studio',
    contact_info: null,
    services: null,
    notes: null,
    website: null,
    ...stamps,
    ...overrides,
  };
}
