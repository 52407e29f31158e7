import { render, screen } from '@testing-library/react';
import { expect, test } from 'vitest';
import { App } from './App';

test('App renders the ready screen', () => {
  render(<App />);
  const ready = screen.getByTestId('app-ready');
  expect(ready.textContent).toContain('Ready');
  expect(screen.getByRole('heading', { name: 'Nubo' })).toBeTruthy();
});
