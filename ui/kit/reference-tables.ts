// Fixed choice and suggestion lists of the address book; their order is the order shown.

export interface Country {
  code: string;
  name: string;
  flag: string;
  phoneCode: string;
}

// The flag is the pair of regional indicator symbols for the code's two letters.
function flagOf(code: string): string {
  return String.fromCodePoint(...[...code].map((letter) => 0x1f1e6 + letter.charCodeAt(0) - 65));
}

const countryRows: Array<[string, string, string]> = [
  ['US', 'United States', '+1'],
  ['GB', 'United Kingdom', '+44'],
  ['CA', 'Canada', '+1'],
  ['AU', 'Australia', '+61'],
  ['DE', 'Germany', '+49'],
  ['FR', 'France', '+33'],
  ['JP', 'Japan', '+81'],
  ['KR', 'South Korea', '+82'],
  ['BR', 'Brazil', '+55'],
  ['MX', 'Mexico', '+52'],
  ['NG', 'Nigeria', '+234'],
  ['ZA', 'South Africa', '+27'],
  ['GH', 'Ghana', '+233'],
  ['SE', 'Sweden', '+46'],
  ['NO', 'Norway', '+47'],
  ['DK', 'Denmark', '+45'],
  ['NL', 'Netherlands', '+31'],
  ['BE', 'Belgium', '+32'],
  ['ES', 'Spain', '+34'],
  ['IT', 'Italy', '+39'],
  ['PT', 'Portugal', '+351'],
  ['PL', 'Poland', '+48'],
  ['RU', 'Russia', '+7'],
  ['IN', 'India', '+91'],
  ['CN', 'China', '+86'],
  ['SG', 'Singapore', '+65'],
  ['NZ', 'New Zealand', '+64'],
  ['IE', 'Ireland', '+353'],
  ['CH', 'Switzerland', '+41'],
  ['AT', 'Austria', '+43'],
  ['AR', 'Argentina', '+54'],
  ['CL', 'Chile', '+56'],
  ['CO', 'Colombia', '+57'],
  ['JM', 'Jamaica', '+1'],
  ['TT', 'Trinidad & Tobago', '+1'],
  ['BB', 'Barbados', '+1'],
  ['KE', 'Kenya', '+254'],
  ['TZ', 'Tanzania', '+255'],
  ['ET', 'Ethiopia', '+251'],
  ['EG', 'Egypt', '+20'],
  ['MA', 'Morocco', '+212'],
  ['IL', 'Israel', '+972'],
  ['TR', 'Turkey', '+90'],
  ['UA', 'Ukraine', '+380'],
  ['PH', 'Philippines', '+63'],
  ['ID', 'Indonesia', '+62'],
  ['TH', 'Thailand', '+66'],
  ['VN', 'Vietnam', '+84'],
  ['MY', 'Malaysia', '+60'],
  ['PK', 'Pakistan', '+92'],
];

export const countries: readonly Country[] = countryRows.map(([code, name, phoneCode]) => ({
  code,
  name,
  flag: flagOf(code),
  phoneCode,
}));

export const cities: readonly string[] = [
  'New York', 'Los Angeles', 'London', 'Nashville', 'Atlanta', 'Chicago', 'Toronto', 'Berlin', 'Paris',
  'Tokyo', 'Seoul', 'Sydney', 'Melbourne', 'Miami', 'Houston', 'Detroit', 'New Orleans', 'Austin',
  'Portland', 'Seattle', 'San Francisco', 'Denver', 'Minneapolis', 'Philadelphia', 'Stockholm',
  'Amsterdam', 'Copenhagen', 'Oslo', 'Reykjavik', 'São Paulo', 'Rio de Janeiro', 'Buenos Aires', 'Bogotá',
  'Mexico City', 'Lagos', 'Accra', 'Nairobi', 'Cape Town', 'Johannesburg', 'Mumbai', 'Delhi', 'Bangalore',
  'Singapore', 'Jakarta', 'Bangkok', 'Kingston', 'Havana', 'Montréal', 'Vancouver', 'Dublin', 'Manchester',
  'Birmingham', 'Glasgow', 'Bristol', 'Liverpool',
];

// Mutable on purpose: TagInput appends values typed during the session.
export const genres: string[] = [
  'Pop', 'Rock', 'Alternative Rock', 'Indie Rock', 'Hard Rock', 'Punk Rock', 'Pop Punk', 'Post-Punk', 'Metal',
  'Heavy Metal', 'Thrash Metal', 'Death Metal', 'Black Metal', 'Metalcore', 'Hardcore', 'Grunge', 'Blues',
  'Blues Rock', 'Jazz', 'Smooth Jazz', 'Bebop', 'Swing', 'Fusion', 'R&B', 'Contemporary R&B', 'Soul',
  'Neo Soul', 'Funk', 'Disco', 'Hip-Hop', 'Boom Bap', 'Trap', 'Drill', 'Lo-Fi Hip-Hop', 'Instrumental Hip-Hop',
  'Rap', 'Gospel', 'Contemporary Christian', 'Classical', 'Baroque', 'Romantic', 'Modern Classical', 'Opera',
  'Choral', 'Orchestral', 'Symphonic', 'Film Score', 'Cinematic', 'Electronic', 'EDM', 'House', 'Deep House',
  'Tech House', 'Techno', 'Minimal Techno', 'Trance', 'Progressive Trance', 'Drum and Bass', 'Jungle',
  'Dubstep', 'Ambient', 'Dark Ambient', 'Downtempo', 'Chillout', 'Synthwave', 'Industrial', 'Electro',
  'Electropop', 'Acoustic', 'Folk', 'Indie Folk', 'Americana', 'Bluegrass', 'Country', 'Alt-Country',
  'Reggae', 'Dancehall', 'Ska', 'Latin', 'Salsa', 'Reggaeton', 'Bossa Nova', 'Afrobeat', 'World Music',
  'K-Pop', 'J-Pop', 'Soundtrack', 'Video Game Music', 'Podcast', 'Interview', 'Talk Show', 'Audiobook',
  'Audio Drama', 'Radio Play', 'Spoken Word Poetry', 'Storytelling', 'Guided Meditation', 'Affirmations',
  'ASMR', 'Field Recording', 'Soundscape', 'Experimental', 'Noise', 'Avant-Garde', 'Concept Album',
  'Live Performance', 'Acoustic Session', 'DJ Mix', 'Remix', 'Mashup', 'Commercial Jingle', 'Corporate Audio',
  'Educational Audio', 'Documentary Audio', 'Trailer Music', 'Theme Music', 'Intro/Outro', 'Voiceover',
  'Narration', 'Dramatization', 'Comedy', 'Stand-Up Comedy', 'Improv', 'News', 'Sports Commentary',
  'Weather Report', 'Public Service Announcement',
];

// Mutable on purpose, as the genre list.
export const services: string[] = [
  'Recording', 'Mixing', 'Mastering', 'Vinyl Pressing', 'CD Pressing', 'Cassette Duplication',
  'Digital Distribution', 'Physical Distribution', 'Artwork Design', 'PR', 'Marketing', 'Music Videos',
  'Photography', 'Sync Licensing', 'Publishing', 'Management',
];

export interface Choice {
  value: string;
  label: string;
}

export const vendorTypes: readonly Choice[] = [
  { value: 'recording_studio', label: 'Recording Studio' },
  { value: 'mixing_studio', label: 'Mixing Studio' },
  { value: 'mastering_studio', label: 'Mastering Studio' },
  { value: 'pressing_plant', label: 'Pressing Plant' },
  { value: 'distributor', label: 'Distributor' },
  { value: 'pr_marketing', label: 'PR & Marketing' },
  { value: 'artwork_design', label: 'Artwork & Design' },
  { value: 'other', label: 'Other' },
];

export const contactTypes: readonly Choice[] = [
  { value: 'person', label: 'Person' },
  { value: 'company', label: 'Company' },
];

// The label of a stored value; the raw value when the table has no entry.
export function labelOf(table: readonly Choice[], value: string): string {
  return table.find((row) => row.value === value)?.label ?? value;
}
