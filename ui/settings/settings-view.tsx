import { ComingSoon } from '../kit/coming-soon';

export function SettingsView(_props: { data?: unknown }) {
  return <ComingSoon title="Settings" />;
}
