import type { Track } from '../api/types';
import { formatSummary, type FormatSettings, type OutputFormat } from './output-formats';
import { plural } from './plural';

function SummaryRow({ label, value }: { label: string; value: string }) {
  return (
    <>
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="min-w-0 break-words">{value}</dd>
    </>
  );
}

interface SummaryStepProps {
  name: string;
  versionLabel: string;
  includedTracks: Track[];
  selectedFormats: OutputFormat[];
  settings: Record<string, FormatSettings>;
  error: string;
}

// What will be created, with the error of a failed attempt.
export function SummaryStep({ name, versionLabel, includedTracks, selectedFormats, settings, error }: SummaryStepProps) {
  return (
    <div className="flex flex-col gap-4 text-xs">
      <dl className="grid grid-cols-[auto_1fr] gap-x-6 gap-y-1.5 rounded-lg border p-3">
        <SummaryRow label="Name" value={name} />
        {versionLabel && <SummaryRow label="Version" value={versionLabel} />}
        <SummaryRow label="Tracks" value={plural(includedTracks.length, 'track')} />
        <SummaryRow label="Formats" value={selectedFormats.map((row) => row.label).join(', ')} />
      </dl>
      {includedTracks.length > 0 && (
        <section className="flex flex-col gap-1">
          <h3 className="text-xs font-semibold">Track order</h3>
          <ol aria-label="Track order" className="flex flex-col gap-0.5">
            {includedTracks.map((track, index) => (
              <li key={track.id} className="flex gap-2">
                <span className="w-5 shrink-0 text-right tabular-nums text-muted-foreground">{index + 1}</span>
                <span className="min-w-0 truncate">{track.title}</span>
              </li>
            ))}
          </ol>
        </section>
      )}
      {selectedFormats.length > 0 && (
        <section className="flex flex-col gap-1">
          <h3 className="text-xs font-semibold">Output formats</h3>
          <ul aria-label="Output formats" className="flex flex-col gap-0.5">
            {selectedFormats.map((row) => (
              <li key={row.id}>{formatSummary(row, settings[row.id]!)}</li>
            ))}
          </ul>
        </section>
      )}
      {error && (
        <p role="alert" className="rounded-lg border border-destructive/50 bg-destructive/10 px-3 py-2 text-destructive-text">
          {error}
        </p>
      )}
    </div>
  );
}
