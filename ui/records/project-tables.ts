import type { Choice } from '../kit/reference-tables';

// The project kinds as lists and headers name them; the project dialog shows them as cards with its own labels.
export const projectTypes: readonly Choice[] = [
  { value: 'single', label: 'Single' },
  { value: 'ep', label: 'EP' },
  { value: 'lp', label: 'LP/Album' },
  { value: 'general_audio', label: 'General Audio' },
];

export const projectStatuses: readonly Choice[] = [
  { value: 'planning', label: 'Planning' },
  { value: 'recording', label: 'Recording' },
  { value: 'mixing', label: 'Mixing' },
  { value: 'mastering', label: 'Mastering' },
  { value: 'complete', label: 'Complete' },
  { value: 'released', label: 'Released' },
];
