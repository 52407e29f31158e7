/** @type {import('tailwindcss').Config} */

// Every colour is a token of the style sheet, so a colour scheme or the dark
// class can replace it at run time; `<alpha-value>` keeps opacity modifiers.
const token = (name) => `hsl(var(--${name}) / <alpha-value>)`;

// The fixed palette: named hues in the shades that status badges, tinted
// buttons and notices use. A colour scheme never replaces these.
const palette = {
  green: { 100: 'rgb(220 252 231)', 300: 'rgb(134 239 172)', 700: 'rgb(21 128 61)', 900: '#14532d' },
  blue: { 100: 'rgb(219 234 254)', 300: 'rgb(147 197 253)', 700: 'rgb(29 78 216)', 900: '#1e3a8a' },
  purple: { 100: 'rgb(243 232 255)', 300: 'rgb(216 180 254)', 700: 'rgb(126 34 206)', 900: '#581c87' },
  yellow: { 100: 'rgb(254 249 195)', 300: 'rgb(253 224 71)', 700: 'rgb(161 98 7)', 900: '#713f12' },
  orange: {
    100: 'rgb(255 237 213)',
    300: '#fdba74',
    500: '#f97316',
    600: '#ea580c',
    700: 'rgb(194 65 12)',
    900: '#7c2d12',
  },
  amber: { 100: '#fef3c7', 200: '#fde68a' },
  red: { 100: 'rgb(254 226 226)', 300: 'rgb(252 165 165)', 700: 'rgb(185 28 28)', 900: '#7f1d1d' },
  grey: {
    100: 'rgb(243 244 246)',
    300: 'rgb(209 213 219)',
    400: 'rgb(156 163 175)',
    500: 'rgb(107 114 128)',
    600: 'rgb(75 85 99)',
    700: 'rgb(55 65 81)',
    800: 'rgb(31 41 55)',
  },
};

export default {
  darkMode: 'class',
  // Only classes the script names; index.html styles its splash inline.
  content: ['./**/*.{ts,tsx}', '!./node_modules/**', '!./dist/**', '!./**/*.test.{ts,tsx}'],
  theme: {
    screens: {
      sm: '640px',
      md: '768px',
      lg: '1024px',
      xl: '1280px',
    },
    extend: {
      colors: {
        border: token('border'),
        input: token('input'),
        ring: token('ring'),
        background: token('background'),
        foreground: token('foreground'),
        primary: { DEFAULT: token('primary'), foreground: token('primary-foreground') },
        secondary: { DEFAULT: token('secondary'), foreground: token('secondary-foreground') },
        // Fills take the destructive colour; error text takes its own, readable shade.
        destructive: {
          DEFAULT: token('destructive'),
          foreground: token('destructive-foreground'),
          text: token('destructive-text'),
        },
        muted: { DEFAULT: token('muted'), foreground: token('muted-foreground') },
        accent: { DEFAULT: token('accent'), foreground: token('accent-foreground') },
        popover: { DEFAULT: token('popover'), foreground: token('popover-foreground') },
        card: { DEFAULT: token('card'), foreground: token('card-foreground') },
        ...palette,
      },
      borderRadius: {
        lg: 'var(--radius)',
        md: 'calc(var(--radius) - 2px)',
        sm: 'calc(var(--radius) - 4px)',
      },
    },
  },
  plugins: [],
};
