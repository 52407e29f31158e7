import { ComingSoon } from '../kit/coming-soon';

export function VendorsView(_props: { data?: unknown }) {
  return <ComingSoon title="Vendors" />;
}
export function VendorDetailView(_props: { data?: unknown }) {
  return <ComingSoon title="Vendors" />;
}
