/** @type {import('tailwindcss').Config} */
export default {
  // Only classes the script names; index.html styles its splash inline.
  content: ['./**/*.{ts,tsx}', '!./node_modules/**', '!./dist/**', '!./**/*.test.{ts,tsx}'],
  theme: {
    extend: {},
  },
  plugins: [],
};
