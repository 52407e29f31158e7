import { Users } from 'lucide-react';
import { DataService } from '../api/client';
import type { Contact } from '../api/types';
import { useModal } from '../shell/modal-host';
import { contactTypes, labelOf } from '../kit/reference-tables';
import { addedLine, DetailHeader, DetailSection, LongText, RecordGone, useDetailRecord } from '../records/record-detail';
import { RecordList, type Column } from '../records/record-list';

const wordsCapitalized = (text: string) => text.replace(/\b\w/g, (letter) => letter.toUpperCase());

const columns: readonly Column<Contact>[] = [
  { header: 'Name', className: 'font-medium', text: 'free', cell: (contact) => contact.name },
  { header: 'Type', cell: (contact) => wordsCapitalized(contact.contact_type) },
  { header: 'Email', text: 'whole', cell: (contact) => contact.email || '—' },
  { header: 'Phone', text: 'whole', cell: (contact) => contact.phone || '—' },
];

export function ContactsView(_props: { data?: unknown }) {
  return (
    <RecordList<Contact>
      kind="contact"
      heading="Contacts"
      line="People and companies you work with."
      newLabel="New Contact"
      emptyIcon={Users}
      emptyText="No contacts yet."
      emptyAction="Add your first contact"
      detailRoute="/contacts/detail"
      deleteTitle="Delete Contact"
      load={DataService.getContacts}
      remove={DataService.deleteContact}
      loadFailure="Failed to load contacts:"
      deleteFailure="Failed to delete contact:"
      columns={columns}
    />
  );
}

// The route table hands every view its tab's record untyped.
export function ContactDetailView({ data }: { data?: any }) {
  const { openModal } = useModal();
  const { record: contact, reload, gone } = useDetailRecord<Contact>(data, DataService.getContact);
  if (gone) return <RecordGone what="contact" route="/contacts/detail" id={data.id} />;

  return (
    <div className="flex flex-col gap-6 p-6">
      <DetailHeader
        title={contact.name}
        below={<p className="text-sm text-muted-foreground">{labelOf(contactTypes, contact.contact_type)}</p>}
        onEdit={() => openModal({ type: 'contact', data: { contact }, onRefresh: () => void reload() })}
      />
      {(contact.email || contact.phone) && (
        <div className="grid grid-cols-2 gap-4">
          {contact.email && (
            <DetailSection label="Email">
              <span className="select-text">{contact.email}</span>
            </DetailSection>
          )}
          {contact.phone && (
            <DetailSection label="Phone">
              <span className="select-text">{contact.phone}</span>
            </DetailSection>
          )}
        </div>
      )}
      {contact.address && (
        <DetailSection label="Address">
          <LongText text={contact.address} />
        </DetailSection>
      )}
      {contact.notes && (
        <DetailSection label="Notes">
          <LongText text={contact.notes} />
        </DetailSection>
      )}
      <p className="text-xs text-muted-foreground">{addedLine(contact.created_date)}</p>
    </div>
  );
}
