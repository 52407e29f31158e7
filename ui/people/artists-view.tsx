import { ComingSoon } from '../kit/coming-soon';

export function ArtistsView(_props: { data?: unknown }) {
  return <ComingSoon title="Artists" />;
}
export function ArtistDetailView(_props: { data?: unknown }) {
  return <ComingSoon title="Artists" />;
}
