import { Building2 } from 'lucide-react';
import { DataService } from '../api/client';
import type { Vendor } from '../api/types';
import { useModal } from '../shell/modal-host';
import { labelOf, vendorTypes } from '../kit/reference-tables';
import { addedLine, DetailHeader, DetailSection, LongText, RecordGone, useDetailRecord, WebsiteLink } from '../records/record-detail';
import { Chips, ChipsOrDash, pieces, RecordList, type Column } from '../records/record-list';

const columns: readonly Column<Vendor>[] = [
  { header: 'Name', className: 'font-medium', text: 'free', cell: (vendor) => vendor.name },
  { header: 'Type', cell: (vendor) => labelOf(vendorTypes, vendor.vendor_type) },
  { header: 'Services', cell: (vendor) => <ChipsOrDash text={vendor.services} count={4} /> },
  {
    header: 'Website',
    text: 'whole',
    cell: (vendor) => (vendor.website ? <span className="text-xs text-muted-foreground">{vendor.website}</span> : '—'),
  },
];

export function VendorsView(_props: { data?: unknown }) {
  return (
    <RecordList<Vendor>
      kind="vendor"
      heading="Vendors"
      line="Studios, distributors, and service providers."
      newLabel="New Vendor"
      emptyIcon={Building2}
      emptyText="No vendors yet."
      emptyAction="Add your first vendor"
      detailRoute="/vendors/detail"
      deleteTitle="Delete Vendor"
      load={DataService.getVendors}
      remove={DataService.deleteVendor}
      loadFailure="Failed to load vendors:"
      columns={columns}
    />
  );
}

// The route table hands every view its tab's record untyped.
export function VendorDetailView({ data }: { data?: any }) {
  const { openModal } = useModal();
  const { record: vendor, reload, gone } = useDetailRecord<Vendor>(data, DataService.getVendor);
  const offered = pieces(vendor.services).filter(Boolean);
  if (gone) return <RecordGone what="vendor" route="/vendors/detail" id={data.id} />;

  return (
    <div className="flex flex-col gap-6 p-6">
      <DetailHeader
        title={vendor.name}
        below={<p className="text-sm text-muted-foreground">{labelOf(vendorTypes, vendor.vendor_type)}</p>}
        onEdit={() => openModal({ type: 'vendor', data: { vendor }, onRefresh: () => void reload() })}
      />
      {offered.length > 0 && (
        <DetailSection label="Services">
          <Chips items={offered} />
        </DetailSection>
      )}
      {vendor.website && (
        <DetailSection label="Website">
          <WebsiteLink address={vendor.website} />
        </DetailSection>
      )}
      {vendor.contact_info && (
        <DetailSection label="Contact Info">
          <LongText text={vendor.contact_info} />
        </DetailSection>
      )}
      {vendor.notes && (
        <DetailSection label="Notes">
          <LongText text={vendor.notes} />
        </DetailSection>
      )}
      <p className="text-xs text-muted-foreground">{addedLine(vendor.created_date)}</p>
    </div>
  );
}
