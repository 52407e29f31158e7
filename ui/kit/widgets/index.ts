export { Combobox, type ComboboxOption } from './combobox';
export { DatePicker, type DateChange } from './date-picker';
export { EmailInput } from './email-input';
export { ImagePicker } from './image-picker';
export { PhoneInput } from './phone-input';
export { CityPicker, CountryPicker } from './place-pickers';
export { TagInput } from './tag-input';
export { useMaskedWhileBlurred } from './use-masked-while-blurred';
