import { ComingSoon } from '../kit/coming-soon';

export function DashboardView(_props: { data?: unknown }) {
  return <ComingSoon title="Dashboard" />;
}
