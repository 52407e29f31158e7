import { ComingSoon } from '../kit/coming-soon';

export function ContactsView(_props: { data?: unknown }) {
  return <ComingSoon title="Contacts" />;
}
export function ContactDetailView(_props: { data?: unknown }) {
  return <ComingSoon title="Contacts" />;
}
