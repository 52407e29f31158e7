import { DataService } from '../api/client';
import type { Vendor } from '../api/types';
import { Input, Textarea } from '../kit/input';
import { services, vendorTypes } from '../kit/reference-tables';
import { Combobox, TagInput } from '../kit/widgets';
import { Field } from '../records/field';
import { edited, enterSaves, given, namedTypeRefusal, RecordDialog, useRecordForm } from '../records/record-dialog';

export interface VendorDialogProps {
  open: boolean;
  vendor: Vendor | null;
  onClose: (saved: boolean) => void;
}

const optionalKeys = ['services', 'website', 'contact_info', 'notes'] as const;
type Key = 'name' | 'vendor_type' | (typeof optionalKeys)[number];

const formOf = (vendor: Vendor | null): Record<Key, string> => ({
  name: vendor?.name ?? '',
  vendor_type: vendor?.vendor_type ?? '',
  services: vendor?.services ?? '',
  website: vendor?.website ?? '',
  contact_info: vendor?.contact_info ?? '',
  notes: vendor?.notes ?? '',
});

export function VendorDialog({ open, vendor, onClose }: VendorDialogProps) {
  const { form, set, text, saving, error, submit } = useRecordForm<Key>(open, vendor?.id, () => formOf(vendor));

  const save = () =>
    submit(namedTypeRefusal(form.name, form.vendor_type), async () => {
      const { services: offered, website, contact_info, notes } = vendor
        ? edited(form, optionalKeys, vendor)
        : given(form, optionalKeys);
      if (vendor) {
        await DataService.updateVendor(vendor.id, form.name, form.vendor_type, contact_info, offered, notes, website);
      } else {
        await DataService.createVendor({
          name: form.name,
          vendor_type: form.vendor_type,
          contact_info,
          services: offered,
          notes,
          website,
        });
      }
      onClose(true);
    });
  const onEnter = enterSaves(() => void save());

  return (
    <RecordDialog
      open={open}
      title={vendor ? 'Edit Vendor' : 'New Vendor'}
      description={vendor ? 'Update vendor information' : 'Add a studio, distributor, or service provider'}
      primary={vendor ? 'Save Changes' : 'Create Vendor'}
      saving={saving}
      error={error}
      onCancel={() => onClose(false)}
      onSave={() => void save()}
    >
      <Field label="Name" htmlFor="vendor-name" required>
        <Input id="vendor-name" placeholder="Harbour Sound Studio" onKeyDown={onEnter} {...text('name')} />
      </Field>
      <Field label="Type" required>
        <Combobox
          className="w-full"
          options={vendorTypes}
          value={form.vendor_type}
          onValueChange={set('vendor_type')}
          placeholder="Select type..."
        />
      </Field>
      <Field label="Services">
        <TagInput value={form.services} onChange={set('services')} suggestions={services} placeholder="Add service..." />
      </Field>
      <Field label="Website" htmlFor="vendor-website">
        <Input id="vendor-website" type="url" placeholder="https://studio.example.com" onKeyDown={onEnter} {...text('website')} />
      </Field>
      <Field label="Contact Info" htmlFor="vendor-contact-info">
        <Textarea id="vendor-contact-info" rows={2} placeholder="Phone, email, address..." {...text('contact_info')} />
      </Field>
      <Field label="Notes" htmlFor="vendor-notes">
        <Textarea id="vendor-notes" rows={3} placeholder="Notes..." {...text('notes')} />
      </Field>
    </RecordDialog>
  );
}
