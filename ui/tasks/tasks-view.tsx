import { ComingSoon } from '../kit/coming-soon';

export function TasksView(_props: { data?: unknown }) {
  return <ComingSoon title="Tasks" />;
}
export function TaskDetailView(_props: { data?: unknown }) {
  return <ComingSoon title="Tasks" />;
}
