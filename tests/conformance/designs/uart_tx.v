// UART transmitter: 8 data bits, optional even parity, one stop bit, a programmable
// number of clocks per bit; a four-state FSM drives the line.
module uart_tx (
    input        clk,
    input        rst,
    input        start,
    input  [7:0] data,
    input        parity_en,
    input  [2:0] div,
    output reg   tx,
    output       busy,
    output [1:0] phase,
    output reg   done
);
  localparam IDLE = 2'd0, START = 2'd1, DATA = 2'd2, STOP = 2'd3;

  reg [1:0] state;
  reg [2:0] tick;
  reg [3:0] bit_index;
  reg [7:0] shifter;
  reg       par;

  wire tick_done = tick == div;

  always @(posedge clk) begin
    if (rst) begin
      state <= IDLE;
      tick <= 3'd0;
      bit_index <= 4'd0;
      shifter <= 8'd0;
      par <= 1'b0;
      tx <= 1'b1;
      done <= 1'b0;
    end else begin
      done <= 1'b0;
      tick <= tick_done ? 3'd0 : tick + 3'd1;
      case (state)
        IDLE: begin
          tx <= 1'b1;
          tick <= 3'd0;
          if (start) begin
            state <= START;
            shifter <= data;
            par <= ^data;
            tx <= 1'b0;
          end
        end
        START:
          if (tick_done) begin
            state <= DATA;
            bit_index <= 4'd0;
            tx <= shifter[0];
            shifter <= {1'b0, shifter[7:1]};
          end
        DATA:
          if (tick_done) begin
            if (bit_index == 4'd7 + {3'd0, parity_en}) begin
              state <= STOP;
              tx <= 1'b1;
            end else begin
              bit_index <= bit_index + 4'd1;
              tx <= (bit_index == 4'd7) ? par : shifter[0];
              shifter <= {1'b0, shifter[7:1]};
            end
          end
        STOP:
          if (tick_done) begin
            state <= IDLE;
            done <= 1'b1;
          end
      endcase
    end
  end

  assign busy = state != IDLE;
  assign phase = state;
endmodule
