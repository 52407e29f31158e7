import { ComingSoon } from '../kit/coming-soon';

export function LibraryView(_props: { data?: unknown }) {
  return <ComingSoon title="Library" />;
}
