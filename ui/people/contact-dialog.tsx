import { DataService } from '../api/client';
import type { Contact } from '../api/types';
import { Input, Textarea } from '../kit/input';
import { contactTypes } from '../kit/reference-tables';
import { Combobox, EmailInput, PhoneInput } from '../kit/widgets';
import { Field } from '../records/field';
import { edited, enterSaves, given, namedTypeRefusal, RecordDialog, useRecordForm } from '../records/record-dialog';

export interface ContactDialogProps {
  open: boolean;
  contact: Contact | null;
  onClose: (saved: boolean) => void;
}

const optionalKeys = ['email', 'phone', 'address', 'notes'] as const;
type Key = 'name' | 'contact_type' | (typeof optionalKeys)[number];

const formOf = (contact: Contact | null): Record<Key, string> => ({
  name: contact?.name ?? '',
  contact_type: contact?.contact_type ?? '',
  email: contact?.email ?? '',
  phone: contact?.phone ?? '',
  address: contact?.address ?? '',
  notes: contact?.notes ?? '',
});

export function ContactDialog({ open, contact, onClose }: ContactDialogProps) {
  const { form, set, text, saving, error, submit } = useRecordForm<Key>(open, contact?.id, () => formOf(contact));

  const save = () =>
    submit(namedTypeRefusal(form.name, form.contact_type), async () => {
      const { email, phone, address, notes } = contact ? edited(form, optionalKeys, contact) : given(form, optionalKeys);
      if (contact) {
        await DataService.updateContact(contact.id, form.name, form.contact_type, email, phone, address, notes);
      } else {
        await DataService.createContact({ name: form.name, contact_type: form.contact_type, email, phone, address, notes });
      }
      onClose(true);
    });
  const onEnter = enterSaves(() => void save());

  return (
    <RecordDialog
      open={open}
      title={contact ? 'Edit Contact' : 'New Contact'}
      description={contact ? 'Update contact information' : 'Add a new contact'}
      primary={contact ? 'Save Changes' : 'Create Contact'}
      saving={saving}
      error={error}
      onCancel={() => onClose(false)}
      onSave={() => void save()}
    >
      <Field label="Name" htmlFor="contact-name" required>
        <Input id="contact-name" placeholder="Jane Doe" onKeyDown={onEnter} {...text('name')} />
      </Field>
      <Field label="Type" required>
        <Combobox
          className="w-full"
          options={contactTypes}
          value={form.contact_type}
          onValueChange={set('contact_type')}
          placeholder="Select type..."
        />
      </Field>
      <Field label="Email" htmlFor="contact-email">
        <EmailInput id="contact-email" placeholder="jane@example.com" onKeyDown={onEnter} {...text('email')} />
      </Field>
      <Field label="Phone" htmlFor="contact-phone">
        <PhoneInput id="contact-phone" value={form.phone} onChange={set('phone')} onKeyDown={onEnter} />
      </Field>
      <Field label="Address" htmlFor="contact-address">
        <Textarea id="contact-address" rows={2} placeholder="Address..." {...text('address')} />
      </Field>
      <Field label="Notes" htmlFor="contact-notes">
        <Textarea id="contact-notes" rows={3} placeholder="Notes..." {...text('notes')} />
      </Field>
    </RecordDialog>
  );
}
